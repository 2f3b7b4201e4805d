// The page bridge of the main window: the QObject published on the window's
// QWebChannel as "bridge". Calls arrive as (call id, command, JSON argument
// text); each is answered exactly once with reply(id, kind, payload): "ok"
// (JSON text), "err" (JSON value) or "bytes" (a one-shot URL on the app scheme
// that the page fetches with XMLHttpRequest). The page's commands and the
// plugin calls ("plugin:...") both go to the dispatcher, which answers each
// exactly once; the bridge answers only what the dispatcher does not know. Events and channel messages go
// out as signals. Calls are refused before dispatch unless the page shows one
// of the bundle's HTML documents (served with the policy). Lives on the UI thread; replies
// from other threads are posted to it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <atomic>
#include <memory>
#include <string>

#include "base/json.h"
#include "commands/dispatcher.h"
#include "platform/shell/app_scheme.h"
#include "platform/shell/shell_config.h"

namespace quorvel::shell {

class Bridge : public QObject {
  Q_OBJECT
 public:
  Bridge(const ShellConfig& config, QWebEnginePage& page, RawReplyStore& raw, QString window_label,
         QObject* parent = nullptr);

  void set_dispatcher(commands::Dispatcher* dispatcher) { dispatcher_ = dispatcher; }

  ~Bridge() override { generation_->store(kGone); }

  // The current document's number, readable from any thread; channels of an
  // older document (or of a gone bridge) are dead.
  static constexpr quint64 kGone = ~quint64{0};
  std::shared_ptr<std::atomic<quint64>> generation() const { return generation_; }
  // The calling document's origin ("quorvel-app://localhost").
  QString page_origin() const;

  // UI thread: events and channel messages to the page.
  void emit_event(const QString& name, const QString& payload_json) { Q_EMIT event(name, payload_json); }
  void send_channel(const QString& channel_id, const QString& payload_json) {
    Q_EMIT channelMessage(channel_id, payload_json);
  }
  void send_reply(const QString& id, const QString& kind, const QString& payload) {
    Q_EMIT reply(id, kind, payload);
  }
  void send_bytes(const QString& id, QByteArray bytes);

 public slots:
  // From the page: one command call. The arguments are a JSON object's text.
  void invoke(const QString& id, const QString& command, const QString& args_json);

 signals:
  void reply(const QString& id, const QString& kind, const QString& payload);
  void event(const QString& name, const QString& payload);
  void channelMessage(const QString& channel_id, const QString& payload);

 private:
  void route(const QString& id, const std::string& command, Json args);

  const ShellConfig& config_;
  QWebEnginePage& page_;
  RawReplyStore& raw_;
  QString label_;
  commands::Dispatcher* dispatcher_ = nullptr;
  std::shared_ptr<std::atomic<quint64>> generation_ = std::make_shared<std::atomic<quint64>>(0);
};

}  // namespace quorvel::shell
