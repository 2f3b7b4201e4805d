#include "platform/shell/bridge.h"

#include <QUrl>

#include "base/log.h"
#include "platform/shell/shell_rules.h"
#include "platform/shell/ui_thread.h"

namespace quorvel::shell {
namespace {

auto logger() { return log::logger("quorvel_lib::shell::bridge"); }

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

QString qstr(const std::string& s) { return QString::fromStdString(s); }

// Text that is not valid UTF-8 is replaced rather than failing the reply.
std::string wire(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Hands the dispatcher's one answer of a call to the page, from whatever
// thread the body finishes on. Always queued, so a synchronous body's reply
// never overtakes the call's return.
class BridgeReply final : public commands::ReplyHandle {
 public:
  BridgeReply(Bridge* bridge, QString id) : bridge_(bridge), id_(std::move(id)) {}
  void ok_json(std::string json_text) override { deliver("ok", qstr(json_text)); }
  void ok_bytes(std::vector<std::uint8_t> data) override {
    QPointer<Bridge> bridge = bridge_;
    QString id = id_;
    QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    post_to_ui([bridge, id, bytes = std::move(bytes)]() mutable {
      if (bridge) bridge->send_bytes(id, std::move(bytes));
    });
  }
  void error(const Json& value) override { deliver("err", qstr(wire(value))); }

 private:
  void deliver(const QString& kind, QString payload) {
    QPointer<Bridge> bridge = bridge_;
    QString id = id_;
    post_to_ui([bridge, id, kind, payload = std::move(payload)] {
      if (bridge) bridge->send_reply(id, kind, payload);
    });
  }

  QPointer<Bridge> bridge_;
  QString id_;
};

// A progress channel of one call; dead once its document is gone.
class BridgeChannel final : public ChannelSender {
 public:
  BridgeChannel(Bridge* bridge, QString channel_id, std::shared_ptr<std::atomic<quint64>> current,
                quint64 generation)
      : bridge_(bridge), id_(std::move(channel_id)), current_(std::move(current)), generation_(generation) {}
  Status<> send(const Json& message) override {
    std::string text;
    try {
      text = message.dump();
    } catch (const std::exception& e) {
      return Err(std::string("the channel message cannot be serialized: ") + e.what());
    }
    if (current_->load() != generation_)
      return Err(std::string("the page that created the channel has gone"));
    QPointer<Bridge> bridge = bridge_;
    post_to_ui([bridge, current = current_, generation = generation_, id = id_, payload = qstr(text)] {
      if (bridge && current->load() == generation) bridge->send_channel(id, payload);
    });
    return {};
  }

 private:
  QPointer<Bridge> bridge_;
  QString id_;
  std::shared_ptr<std::atomic<quint64>> current_;
  quint64 generation_;
};

}  // namespace

Bridge::Bridge(const ShellConfig& config, QWebEnginePage& page, RawReplyStore& raw, QString window_label,
               QObject* parent)
    : QObject(parent), config_(config), page_(page), raw_(raw), label_(std::move(window_label)) {
  // A new document starts: earlier channels and unclaimed raw replies die with the old one.
  connect(&page_, &QWebEnginePage::loadStarted, this, [this] {
    ++*generation_;
    raw_.clear();
  });
}

QString Bridge::page_origin() const {
  const QUrl url = page_.url();
  QString origin = url.scheme() + "://" + url.host();
  if (url.port() != -1) origin += ":" + QString::number(url.port());
  return origin;
}

void Bridge::send_bytes(const QString& id, QByteArray bytes) {
  auto url = raw_.put(std::move(bytes));
  if (!url) {
    Q_EMIT reply(id, "err", qstr(Json(url.error()).dump()));
    return;
  }
  Q_EMIT reply(id, "bytes", *url);
}

void Bridge::invoke(const QString& id, const QString& command, const QString& args_json) {
  // Only the bundle's own HTML documents (served with the policy) may call;
  // any other document is refused before anything is decoded.
  if (!is_bundle_document_url(config_, page_.url())) {
    logger()->warn("refused a call from a document that is not one of the application's pages");
    send_reply(id, "err",
               qstr(Json("Command " + command.toStdString() + " not allowed from this origin").dump()));
    return;
  }
  // Any JSON value is passed on: a command without arguments ignores it, and
  // a command's argument readers refuse a payload that holds no keys with
  // their own "missing required key" text.
  Json args = Json::object();
  if (!args_json.isEmpty()) {
    args = Json::parse(args_json.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) {
      send_reply(id, "err", qstr(Json("invalid arguments for command " + command.toStdString()).dump()));
      return;
    }
  }
  route(id, command.toStdString(), std::move(args));
}

void Bridge::route(const QString& id, const std::string& command, Json args) {
  const std::string label = label_.toStdString();
  auto permitted = [this, label](std::string_view key) {
    return config_.plugin_allowed && config_.plugin_allowed(label, key);
  };
  if (dispatcher_ != nullptr) {
    commands::Call call;
    call.command = command;
    call.payload = std::move(args);
    call.reply = std::make_unique<BridgeReply>(this, id);
    QPointer<Bridge> self(this);
    const quint64 generation = generation_->load();
    call.resolve_channel = [self, current = generation_,
                            generation](const Json& reference) -> Result<std::shared_ptr<ChannelSender>> {
      if (!reference.is_string() || reference.get<std::string>().rfind(kChannelPrefix, 0) != 0) {
        return Err(std::string("expected a channel created by the page"));
      }
      const std::string channel_id = reference.get<std::string>().substr(kChannelPrefix.size());
      if (channel_id.empty()) return Err(std::string("expected a channel created by the page"));
      return std::shared_ptr<ChannelSender>(
          std::make_shared<BridgeChannel>(self.data(), qstr(channel_id), current, generation));
    };
    call.permitted = permitted;
    call.window_label = label;
    call.origin = page_origin().toStdString();
    if (dispatcher_->invoke(call)) return;
  }
  // A plugin key the window is not granted is refused as such, known or not.
  if (command.rfind("plugin:", 0) == 0 && !permitted(command)) {
    send_reply(id, "err", qstr(Json("Command " + command + " not allowed by ACL").dump()));
    return;
  }
  send_reply(id, "err", qstr(Json("Command " + command + " not found").dump()));
}

}  // namespace quorvel::shell
