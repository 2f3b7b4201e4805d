#include "commands/dispatcher.h"

#include <fmt/format.h>

#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "base/log.h"
#include "commands/arg_readers.h"
#include "platform/app.h"

namespace quorvel::commands {
namespace {

log::Logger dispatch_log() {
  static const log::Logger logger = log::logger("quorvel_lib::dispatcher");
  return logger;
}

// The one reply-once guard of every call: owns the reply handle and answers
// exactly once. The first answer is passed on, any later one is dropped, and
// a guard that goes away unanswered (a body that forgot, a task destroyed
// before it ran, a later answer that never came) answers with an error.
class ReplyOnce {
 public:
  ReplyOnce(std::string command, std::unique_ptr<ReplyHandle> handle)
      : command_(std::move(command)), handle_(std::move(handle)) {}
  ReplyOnce(const ReplyOnce&) = delete;
  ReplyOnce& operator=(const ReplyOnce&) = delete;
  ~ReplyOnce() {
    if (handle_) error(Json(fmt::format("command {} ended without a reply", command_)));
  }

  void ok_json(std::string text) {
    if (auto h = take()) guarded([&] { h->ok_json(std::move(text)); });
  }
  void ok_bytes(std::vector<std::uint8_t> data) {
    if (auto h = take()) guarded([&] { h->ok_bytes(std::move(data)); });
  }
  void error(const Json& value) {
    if (auto h = take()) guarded([&] { h->error(value); });
  }

 private:
  std::unique_ptr<ReplyHandle> take() {
    std::lock_guard lock(mutex_);
    if (!handle_)
      dispatch_log()->error("command {} tried to answer twice; the second answer was dropped", command_);
    return std::move(handle_);
  }
  template <class F>
  void guarded(F&& send) {
    // The shell's bridge failing to deliver must not take the caller down.
    try {
      send();
    } catch (const std::exception&) {
      dispatch_log()->error("the reply of command {} could not be delivered", command_);
    }
  }

  std::string command_;
  std::mutex mutex_;
  std::unique_ptr<ReplyHandle> handle_;
};

using Reply = std::shared_ptr<ReplyOnce>;

// Writes a JSON result. Plugin rows replace text that is not UTF-8; the
// page's commands answer the writer's error instead.
std::string json_text(const Command& row, const Json& value) {
  if (row.plugin.empty()) return value.dump();
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void deliver(const Command& row, Outcome outcome, ReplyOnce& reply) {
  switch (outcome.kind) {
    case Outcome::Kind::Bytes:
      reply.ok_bytes(std::move(outcome.bytes));
      return;
    case Outcome::Kind::Json:
      try {
        reply.ok_json(json_text(row, outcome.json));
      } catch (const Json::exception& e) {
        reply.error(Json(std::string(e.what())));
      }
      return;
    case Outcome::Kind::Error:
      try {
        if (row.plugin.empty()) (void)outcome.json.dump();  // the shell serialises it; make sure it can
        reply.error(outcome.json);
      } catch (const Json::exception& e) {
        reply.error(Json(std::string(e.what())));
      }
      return;
  }
  reply.error(Json(fmt::format("command {} produced no result", row.name)));
}

// Decodes the arguments in row order, runs the body and answers. The first
// failing argument decides the reply; the body then does not run.
void run_call(App& app, const Command& row, const Payload& payload, const ChannelResolver& resolve_channel,
              const Reply& reply) {
  try {
    std::shared_ptr<upload::UploadQueue> queue;
    std::shared_ptr<store::Store> store;
    if (row.injects_queue) {
      queue = app.queue();
      if (!queue) {
        reply->error(Json(state_error("queue", row.name)));
        return;
      }
      store = app.store();
    }
    CommandArgs args(std::string(row.name), row.injects_app ? &app : nullptr, std::move(queue),
                     std::move(store));
    for (const auto& arg : row.args) {
      auto value = read_argument(row.name, arg, payload, resolve_channel);
      if (!value) {
        reply->error(Json(value.error()));
        return;
      }
      args.set(std::string(arg.key), std::move(value).value());
    }
    if (const auto* body = std::get_if<CommandBody>(&row.body)) {
      deliver(row, (*body)(args), *reply);
    } else {
      std::get<LaterBody>(row.body)(
          args, [&row, reply](Outcome outcome) { deliver(row, std::move(outcome), *reply); });
    }
  } catch (const std::exception&) {
    // The message may carry argument content; only the name is logged.
    dispatch_log()->error("command {} failed with an internal error", row.name);
    reply->error(Json(fmt::format("command {} failed with an internal error", row.name)));
  }
}

bool has_body(const Command& row) {
  return std::visit([](const auto& body) { return static_cast<bool>(body); }, row.body);
}

}  // namespace

struct Dispatcher::Impl {
  Impl(App& a, std::vector<Command> r) : app(a), rows(std::move(r)) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string key = rows[i].key();
      if (!has_body(rows[i])) throw std::invalid_argument("command " + key + " has no body");
      if (!by_key.emplace(key, i).second)
        throw std::invalid_argument("command " + key + " is registered twice");
    }
  }
  App& app;
  const std::vector<Command> rows;
  std::map<std::string, std::size_t, std::less<>> by_key;  // exact, case-sensitive
};

Dispatcher::Dispatcher(App& app, std::vector<Command> rows)
    : impl_(std::make_unique<Impl>(app, std::move(rows))) {}
Dispatcher::~Dispatcher() = default;

std::span<const Command> Dispatcher::rows() const { return impl_->rows; }

bool Dispatcher::invoke(Call& call) {
  auto found = impl_->by_key.find(call.command);
  if (found == impl_->by_key.end()) return false;
  const Command& row = impl_->rows[found->second];
  auto reply = std::make_shared<ReplyOnce>(call.command, std::move(call.reply));

  if (!row.plugin.empty() && !(call.permitted && call.permitted(call.command))) {
    reply->error(Json("Command " + call.command + " not allowed by ACL"));
    return true;
  }
  if (row.shape == Shape::Sync) {
    Payload payload = std::move(call.payload);
    ChannelResolver resolver = std::move(call.resolve_channel);
    run_call(impl_->app, row, payload, resolver, reply);
    return true;
  }

  App* app = &impl_->app;
  try {
    app->runtime().spawn([app, &row, payload = std::move(call.payload),
                          resolver = std::move(call.resolve_channel),
                          reply] { run_call(*app, row, payload, resolver, reply); });
  } catch (const std::exception&) {
    reply->error(Json(fmt::format("command {} could not be started", row.name)));
  }
  return true;
}

}  // namespace quorvel::commands
