#include "commands/dispatcher.h"

#include <exception>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include <fmt/format.h>

#include "platform/app.h"
#include "commands/arg_readers.h"
#include "commands/command_table.h"
#include "base/log.h"

namespace quorvel::commands {
namespace {

log::Logger dispatch_log() {
  static const log::Logger logger = log::logger("quorvel_lib::dispatcher");
  return logger;
}

// Owns a call's reply handle and answers it exactly once: the first answer is
// passed on, any later one is dropped, and a guard that goes away unanswered
// (a body that forgot, a task destroyed before it ran) answers with an error.
class ReplyOnce {
 public:
  ReplyOnce(std::string_view command, std::unique_ptr<ReplyHandle> handle)
      : command_(command), handle_(std::move(handle)) {}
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
    if (!handle_) dispatch_log()->error("command {} tried to answer twice; the second answer was dropped", command_);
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
  std::unique_ptr<ReplyHandle> handle_;
};

// Everything an asynchronous call carries into its task.
struct PendingCall {
  PendingCall(std::string_view command, Payload p, std::unique_ptr<ReplyHandle> r, ChannelResolver resolver)
      : payload(std::move(p)), reply(command, std::move(r)), resolve_channel(std::move(resolver)) {}
  Payload payload;
  ReplyOnce reply;
  ChannelResolver resolve_channel;
};

void deliver(const CommandSpec& spec, Outcome outcome, ReplyOnce& reply) {
  switch (outcome.kind) {
    case Outcome::Kind::Bytes:
      reply.ok_bytes(std::move(outcome.bytes));
      return;
    case Outcome::Kind::Json:
      try {
        reply.ok_json(outcome.json.dump());
      } catch (const Json::exception& e) {
        reply.error(Json(std::string(e.what())));
      }
      return;
    case Outcome::Kind::Error:
      try {
        (void)outcome.json.dump();  // the shell serialises it; make sure it can
        reply.error(outcome.json);
      } catch (const Json::exception& e) {
        reply.error(Json(std::string(e.what())));
      }
      return;
  }
  reply.error(Json(fmt::format("command {} produced no result", spec.name)));
}

// Decodes the arguments in table order, runs the body and answers. The first
// failing argument decides the reply; the body then does not run.
void run_call(App& app, const CommandSpec& spec, const CommandBody& body, const Payload& payload,
              const ChannelResolver& resolve_channel, ReplyOnce& reply) {
  try {
    std::shared_ptr<upload::UploadQueue> queue;
    std::shared_ptr<store::Store> store;
    if (spec.injects_queue) {
      queue = app.queue();
      if (!queue) {
        reply.error(Json(state_error("queue", spec.name)));
        return;
      }
      store = app.store();
    }
    CommandArgs args(std::string(spec.name), spec.injects_app ? &app : nullptr, std::move(queue),
                     std::move(store));
    for (const auto& arg : spec.args) {
      auto value = read_argument(spec.name, arg, payload, resolve_channel);
      if (!value) {
        reply.error(Json(value.error()));
        return;
      }
      args.set(std::string(arg.key), std::move(value).value());
    }
    deliver(spec, body(args), reply);
  } catch (const std::exception&) {
    // The message may carry argument content; only the name is logged.
    dispatch_log()->error("command {} failed with an internal error", spec.name);
    reply.error(Json(fmt::format("command {} failed with an internal error", spec.name)));
  }
}

CommandBody placeholder_body(std::string_view name) {
  return [text = fmt::format("not available in this build: {}", name)](const CommandArgs&) {
    return Outcome::error(text);
  };
}

}  // namespace

struct Dispatcher::Impl {
  explicit Impl(App& a) : app(a), installed(command_table().size(), false) {
    for (const auto& spec : command_table()) bodies.push_back(placeholder_body(spec.name));
  }
  App& app;
  mutable std::shared_mutex mutex;
  std::vector<CommandBody> bodies;  // by command_index()
  std::vector<bool> installed;      // by command_index(): set_body was called
};

Dispatcher::Dispatcher(App& app) : impl_(std::make_unique<Impl>(app)) {}
Dispatcher::~Dispatcher() = default;

void Dispatcher::set_body(std::string_view command, CommandBody body) {
  std::size_t index = command_index(command);
  if (index >= command_table().size() || !body) {
    dispatch_log()->error("set_body: no command named {} (or an empty body); ignored", command);
    return;
  }
  std::unique_lock lock(impl_->mutex);
  impl_->bodies[index] = std::move(body);
  impl_->installed[index] = true;
}

bool Dispatcher::has_body(std::string_view command) const {
  std::size_t index = command_index(command);
  if (index >= command_table().size()) return false;
  std::shared_lock lock(impl_->mutex);
  return impl_->installed[index];
}

bool Dispatcher::invoke(Call& call) {
  std::size_t index = command_index(call.command);
  if (index >= command_table().size()) return false;
  const CommandSpec& spec = command_table()[index];
  CommandBody body;
  {
    std::shared_lock lock(impl_->mutex);
    body = impl_->bodies[index];
  }

  if (spec.shape == Shape::Sync) {
    ReplyOnce reply(spec.name, std::move(call.reply));
    Payload payload = std::move(call.payload);
    ChannelResolver resolver = std::move(call.resolve_channel);
    run_call(impl_->app, spec, body, payload, resolver, reply);
    return true;
  }

  auto pending = std::make_shared<PendingCall>(spec.name, std::move(call.payload), std::move(call.reply),
                                               std::move(call.resolve_channel));
  App* app = &impl_->app;
  try {
    app->runtime().spawn([app, &spec, body = std::move(body), pending] {
      run_call(*app, spec, body, pending->payload, pending->resolve_channel, pending->reply);
    });
  } catch (const std::exception&) {
    pending->reply.error(Json(fmt::format("command {} could not be started", spec.name)));
  }
  return true;
}

}  // namespace quorvel::commands
