/*
 * Builds the recording command rows, each a name, its arguments, reply forms and a body closure.
 * The bodies that touch the engine share one Bodies object, which keeps the context and fetches
 * the engine handle anew at each call. Operations hold the engine lock exclusively for the whole
 * engine call, through under_engine_lock or an explicit lock. Queries go through query, which
 * tries the shared lock and, when an exclusive holder has it, answers from the engine's published
 * snapshot instead. The file rows check paths against the recordings folder, and close_main_window
 * preserves a live recording before the window closes.
 */
#include "commands/recording.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "audio/durable_file.h"
#include "audio/path_guards.h"
#include "audio/recordings_dir.h"
#include "base/log.h"
#include "platform/app.h"

namespace quorvel::commands {
namespace fs = std::filesystem;
using audio::AudioError;
using audio::EngineHandle;

namespace {

log::Logger command_log() { return log::logger("quorvel_lib::commands::recording"); }

// Held by a shared_ptr that each body captures, so the context lives as long as any row's body is
// kept.
class Bodies {
 public:
  explicit Bodies(RecordingCommandContext context) : context_(std::move(context)) {}

  // A missing getter is treated as a setup error: it is logged, written to stderr, and the process
  // aborts instead of returning null.
  std::shared_ptr<EngineHandle> engine() const {
    if (!context_.engine) {
      command_log()->error("A recording command ran without an engine");
      std::fputs("a recording command ran without an engine: the application sets one before it dispatches\n",
                 stderr);
      std::abort();
    }
    return context_.engine();
  }
  audio::AudioWarnings& warnings() const {
    // With no warnings queue in the context, the process-wide queue is used.
    return context_.warnings ? *context_.warnings : audio::audio_warnings();
  }

 private:
  RecordingCommandContext context_;
};

// A failed status becomes an error reply carrying the error's display text; success carries no
// value.
Outcome reply(const Status<AudioError>& st) {
  if (!st) return Outcome::error(st.error().display());
  return Outcome::ok();
}

// Runs `locked` under the shared engine lock when it is free, else `fallback`
// (the published state): a query never waits for an exclusive holder.
template <class Locked, class Fallback>
Json query(EngineHandle& handle, Locked locked, Fallback fallback) {
  // try_to_lock never blocks. While a writer holds the lock, owns_lock is false and the fallback
  // runs with no lock at all.
  std::shared_lock lock(handle.lock(), std::try_to_lock);
  if (lock.owns_lock()) return locked(handle.engine());
  return fallback(handle.engine());
}

// The first name that fails to parse ends the loop with its error; an empty list gives an empty
// vector.
Result<std::vector<audio::AudioSource>, std::string> decode_sources(const std::vector<std::string>& names) {
  std::vector<audio::AudioSource> out;
  for (const auto& name : names) {
    auto s = audio::parse_audio_source(Json(name));
    if (!s) return Err(s.error());
    out.push_back(*s);
  }
  return out;
}

// A body that runs one action on the engine while holding the engine's lock.
template <typename Action>
CommandBody under_engine_lock(std::shared_ptr<Bodies> b, Action action) {
  // The handle is fetched before locking and kept in h, a shared_ptr, so the engine stays owned
  // while the exclusive lock is held; the lock is released when the body returns.
  return [b = std::move(b), action = std::move(action)](const CommandArgs& args) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    return action(h->engine(), args);
  };
}

}  // namespace

std::vector<Command> recording_commands(RecordingCommandContext context) {
  // One Bodies object serves every row; rows that never touch the engine capture nothing.
  auto b = std::make_shared<Bodies>(std::move(context));
  using enum ArgKind;
  std::vector<Command> rows;
  rows.push_back({.name = "get_status", .body = [b](const CommandArgs&) {
                    auto h = b->engine();
                    // Both branches give the status's wire name: the live status when the shared
                    // lock is held, the snapshot's otherwise.
                    return Outcome::ok(query(
                        *h, [](audio::AudioEngine& e) { return Json(audio::wire_name(e.status())); },
                        [](audio::AudioEngine& e) { return Json(audio::wire_name(e.snapshot().status)); }));
                  }});
  rows.push_back({.name = "get_progress", .body = [b](const CommandArgs&) {
                    auto h = b->engine();
                    return Outcome::ok(query(
                        *h, [](audio::AudioEngine& e) { return audio::to_json(e.progress()); },
                        [](audio::AudioEngine& e) { return audio::to_json(e.progress_from_snapshot()); }));
                  }});
  rows.push_back({.name = "get_audio_level", .body = [b](const CommandArgs&) {
                    // The level record has its own short lock; the engine lock adds nothing.
                    return Outcome::ok(audio::to_json(b->engine()->engine().level()));
                  }});
  rows.push_back({.name = "get_capabilities", .body = [](const CommandArgs&) {
                    return Outcome::ok(audio::recording_capabilities_json());
                  }});
  rows.push_back({.name = "check_permissions", .body = [](const CommandArgs&) {
                    // The reply is a default-constructed PermissionState; this row does not
                    // consult the engine.
                    return Outcome::ok(audio::to_json(audio::PermissionState{}));
                  }});
  rows.push_back({.name = "get_platform_info",
                  .body = [](const CommandArgs&) { return Outcome::ok(audio::platform_info_json()); }});
  rows.push_back(
      {.name = "get_recovery_info", .args = {{"projectId", OptText}}, .body = [b](const CommandArgs& args) {
         auto h = b->engine();
         // The filter is captured by reference into both branches, which make the same
         // recovery_info call and differ only in whether the shared lock is held.
         const auto& filter = args.optional_text("projectId");
         return Outcome::ok(query(
             *h, [&](audio::AudioEngine& e) { return audio::to_json(e.recovery_info(filter)); },
             [&](audio::AudioEngine& e) {
               // A stop or recovery is at work: the session it holds is never offered.
               return audio::to_json(e.recovery_info(filter));
             }));
       }});
  rows.push_back({.name = "get_system_audio_capturing", .body = [b](const CommandArgs&) {
                    auto h = b->engine();
                    return Outcome::ok(query(
                        *h, [](audio::AudioEngine& e) { return Json(e.system_audio()); },
                        [](audio::AudioEngine& e) { return Json(e.snapshot().system_audio); }));
                  }});
  rows.push_back({.name = "get_capture_error", .body = [b](const CommandArgs&) {
                    // Each call removes the oldest queued warning and returns it, or null when the
                    // queue is empty, so repeated calls drain the queue one entry at a time.
                    auto oldest = b->warnings().take_oldest();
                    return Outcome::ok(oldest ? Json(*oldest) : Json(nullptr));
                  }});
  rows.push_back({.name = "start_recording",
                  .shape = Shape::Async,
                  .args = {{"sources", Sources}, {"projectId", OptText}},
                  .error = ErrorForm::Text,
                  .body = [b](const CommandArgs& args) {
                    // Sources are decoded before the lock is taken, so a bad name is refused
                    // without waiting for an engine operation in progress.
                    auto sources = decode_sources(args.sources("sources"));
                    if (!sources) return Outcome::error(sources.error());
                    auto h = b->engine();
                    std::unique_lock lock(h->lock());
                    return reply(h->engine().start(*sources, args.optional_text("projectId")));
                  }});
  rows.push_back({.name = "pause_recording",
                  .shape = Shape::Async,
                  .error = ErrorForm::Text,
                  .body = under_engine_lock(
                      b, [](audio::AudioEngine& e, const CommandArgs&) { return reply(e.pause()); })});
  rows.push_back({.name = "resume_recording",
                  .shape = Shape::Async,
                  .error = ErrorForm::Text,
                  .body = under_engine_lock(
                      b, [](audio::AudioEngine& e, const CommandArgs&) { return reply(e.resume()); })});
  rows.push_back({.name = "stop_recording",
                  .shape = Shape::Async,
                  .error = ErrorForm::Text,
                  .body = under_engine_lock(b, [](audio::AudioEngine& e, const CommandArgs&) {
                    // A failed stop replies with the error's display text; a successful one
                    // replies with its result as JSON.
                    auto result = e.stop();
                    if (!result) return Outcome::error(result.error().display());
                    return Outcome::ok(audio::to_json(*result));
                  })});
  rows.push_back({.name = "cancel_recording",
                  .shape = Shape::Async,
                  .error = ErrorForm::Text,
                  .body = under_engine_lock(b, [](audio::AudioEngine& e, const CommandArgs&) {
                    // Cancel gives no status, so this row always replies success.
                    e.cancel();
                    return Outcome::ok();
                  })});
  rows.push_back({.name = "save_chunk",
                  .shape = Shape::Async,
                  .error = ErrorForm::Text,
                  .body = under_engine_lock(b, [](audio::AudioEngine& e, const CommandArgs&) {
                    return reply(e.save_recovery_chunk());
                  })});
  rows.push_back({.name = "stop_recording_for_recovery",
                  .shape = Shape::Async,
                  .error = ErrorForm::Text,
                  .body = under_engine_lock(b, [](audio::AudioEngine& e, const CommandArgs&) {
                    // The kept value is sent as plain JSON, with no conversion through
                    // audio::to_json.
                    auto kept = e.stop_for_recovery();
                    if (!kept) return Outcome::error(kept.error().display());
                    return Outcome::ok(Json(*kept));
                  })});
  rows.push_back({.name = "recover_session",
                  .shape = Shape::Async,
                  .args = {{"sessionId", Text}},
                  .error = ErrorForm::Text,
                  .body = under_engine_lock(b, [](audio::AudioEngine& e, const CommandArgs& args) {
                    auto result = e.recover_session(args.text("sessionId"));
                    if (!result) return Outcome::error(result.error().display());
                    return Outcome::ok(audio::to_json(*result));
                  })});
  rows.push_back({.name = "dismiss_recovery",
                  .shape = Shape::Async,
                  .args = {{"sessionId", Text}},
                  .error = ErrorForm::Text,
                  .body = under_engine_lock(b, [](audio::AudioEngine& e, const CommandArgs& args) {
                    return reply(e.dismiss_recovery(args.text("sessionId")));
                  })});
  rows.push_back({.name = "request_permissions",
                  .shape = Shape::Async,
                  .args = {{"sources", Sources}},
                  .body = [b](const CommandArgs&) {
                    auto h = b->engine();
                    {
                      // The lock sits in its own scope, so it is released before the reply is
                      // built; the reply is a default PermissionState whatever the request did.
                      std::unique_lock lock(h->lock());
                      h->engine().request_permissions();
                    }
                    return Outcome::ok(audio::to_json(audio::PermissionState{}));
                  }});
  rows.push_back({.name = "restart_microphone_capture",
                  .shape = Shape::Async,
                  .error = ErrorForm::Text,
                  .body = under_engine_lock(b, [](audio::AudioEngine& e, const CommandArgs&) {
                    return reply(e.restart_microphone());
                  })});
  rows.push_back({.name = "read_recording_file",
                  .shape = Shape::Async,
                  .args = {{"filePath", Text}},
                  .success = SuccessForm::Bytes,
                  .error = ErrorForm::Text,
                  .body = [](const CommandArgs& args) {
                    // The path must resolve to a recording inside the recordings folder; otherwise
                    // that error text is the reply as it stands.
                    auto path = audio::resolve_recording_path(args.text("filePath"));
                    if (!path) return Outcome::error(path.error());
                    auto bytes = audio::read_whole_file(*path);
                    if (!bytes) return Outcome::error("Failed to read recording file: " + bytes.error());
                    // The bytes are copied into a uint8 vector for the raw Bytes success form.
                    return Outcome::raw(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
                  }});
  rows.push_back({.name = "delete_recording_file",
                  .shape = Shape::Async,
                  .args = {{"filePath", Text}},
                  .error = ErrorForm::Text,
                  .body = [](const CommandArgs& args) {
                    std::error_code ec;
                    // Canonicalising first lets a missing file count as already deleted, so
                    // deleting the same path twice succeeds.
                    const fs::path canonical = fs::canonical(args.text("filePath"), ec);
                    if (ec == std::errc::no_such_file_or_directory)
                      return Outcome::ok();  // nothing to delete
                    if (ec)
                      return Outcome::error("Failed to delete recording file: " + audio::os_error_text(ec));
                    // Both sides are canonical, so is_allowed_recording_file compares resolved
                    // paths rather than raw text.
                    const fs::path folder = fs::canonical(audio::recordings_dir(), ec);
                    if (ec)
                      return Outcome::error("Recordings directory unavailable: " + audio::os_error_text(ec));
                    if (!audio::is_allowed_recording_file(canonical, folder)) {
                      command_log()->warn("Rejected delete_recording_file: {}",
                                          audio::to_utf8_lossy(canonical.native()));
                      return Outcome::error("Access denied: not a recording in the recordings directory");
                    }
                    // remove returns false without an error when the file vanished after
                    // canonicalisation; that case is reported as no such file, not as success.
                    if (!fs::remove(canonical, ec) || ec) {
                      if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
                      return Outcome::error("Failed to delete recording file: " + audio::os_error_text(ec));
                    }
                    return Outcome::ok();
                  }});
  rows.push_back({.name = "close_main_window",
                  .shape = Shape::Async,
                  .injects_app = true,
                  .error = ErrorForm::Text,
                  .body = [b](const CommandArgs& args) {
                    // The live recording is preserved first, even when there is no main window to
                    // close.
                    audio::preserve_live_recording(*b->engine(), "window closed");
                    auto window = args.app().shell().window("main");
                    // A missing main window is not an error; the row simply succeeds.
                    if (!window) return Outcome::ok();
                    if (auto st = window->close(); !st) return Outcome::error(st.error());
                    return Outcome::ok();
                  }});
  return rows;
}

}  // namespace quorvel::commands
