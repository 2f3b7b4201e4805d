#include "commands/recording.h"

#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "audio/durable_file.h"
#include "audio/path_guards.h"
#include "audio/recordings_dir.h"
#include "platform/app.h"
#include "base/log.h"

namespace quorvel::commands {
namespace fs = std::filesystem;
using audio::AudioError;
using audio::EngineHandle;

namespace {

log::Logger command_log() { return log::logger("quorvel_lib::commands::recording"); }

class Bodies {
 public:
  explicit Bodies(RecordingCommandContext context) : context_(std::move(context)) {}

  std::shared_ptr<EngineHandle> engine() const { return context_.engine ? context_.engine : audio::audio_engine(); }
  audio::AudioWarnings& warnings() const {
    return context_.warnings ? *context_.warnings : audio::audio_warnings();
  }

 private:
  RecordingCommandContext context_;
};

Outcome reply(const Status<AudioError>& st) {
  if (!st) return Outcome::error(st.error().display());
  return Outcome::ok();
}

// Runs `locked` under the shared engine lock when it is free, else `fallback`
// (the published state): a query never waits for an exclusive holder.
template <class Locked, class Fallback>
Json query(EngineHandle& handle, Locked locked, Fallback fallback) {
  std::shared_lock lock(handle.lock(), std::try_to_lock);
  if (lock.owns_lock()) return locked(handle.engine());
  return fallback(handle.engine());
}

Result<std::vector<audio::AudioSource>, std::string> decode_sources(const std::vector<std::string>& names) {
  std::vector<audio::AudioSource> out;
  for (const auto& name : names) {
    auto s = audio::parse_audio_source(Json(name));
    if (!s) return Err(s.error());
    out.push_back(*s);
  }
  return out;
}

}  // namespace

std::map<std::string, CommandBody> recording_command_bodies(RecordingCommandContext context) {
  auto b = std::make_shared<Bodies>(std::move(context));
  std::map<std::string, CommandBody> bodies;

  // ---- Queries ----
  bodies["get_status"] = [b](const CommandArgs&) {
    auto h = b->engine();
    return Outcome::ok(query(
        *h, [](audio::AudioEngine& e) { return Json(audio::wire_name(e.status())); },
        [](audio::AudioEngine& e) { return Json(audio::wire_name(e.snapshot().status)); }));
  };
  bodies["get_progress"] = [b](const CommandArgs&) {
    auto h = b->engine();
    return Outcome::ok(query(
        *h, [](audio::AudioEngine& e) { return audio::to_json(e.progress()); },
        [](audio::AudioEngine& e) { return audio::to_json(e.progress_from_snapshot()); }));
  };
  bodies["get_audio_level"] = [b](const CommandArgs&) {
    // The level record has its own short lock; the engine lock adds nothing.
    return Outcome::ok(audio::to_json(b->engine()->engine().level()));
  };
  bodies["get_capabilities"] = [](const CommandArgs&) { return Outcome::ok(audio::recording_capabilities_json()); };
  bodies["check_permissions"] = [](const CommandArgs&) { return Outcome::ok(audio::to_json(audio::PermissionState{})); };
  bodies["get_platform_info"] = [](const CommandArgs&) { return Outcome::ok(audio::platform_info_json()); };
  bodies["get_recovery_info"] = [b](const CommandArgs& args) {
    auto h = b->engine();
    const auto& filter = args.optional_text("projectId");
    return Outcome::ok(query(
        *h, [&](audio::AudioEngine& e) { return audio::to_json(e.recovery_info(filter)); },
        [&](audio::AudioEngine& e) {
          // A stop or recovery is at work: the session it holds is never offered.
          return audio::to_json(e.recovery_info(filter));
        }));
  };
  bodies["get_system_audio_capturing"] = [b](const CommandArgs&) {
    auto h = b->engine();
    return Outcome::ok(query(
        *h, [](audio::AudioEngine& e) { return Json(e.system_audio()); },
        [](audio::AudioEngine& e) { return Json(e.snapshot().system_audio); }));
  };
  bodies["get_capture_error"] = [b](const CommandArgs&) {
    auto oldest = b->warnings().take_oldest();
    return Outcome::ok(oldest ? Json(*oldest) : Json(nullptr));
  };

  // ---- Operations (engine lock exclusive) ----
  bodies["request_permissions"] = [b](const CommandArgs&) {
    auto h = b->engine();
    {
      std::unique_lock lock(h->lock());
      h->engine().request_permissions();
    }
    return Outcome::ok(audio::to_json(audio::PermissionState{}));
  };
  bodies["start_recording"] = [b](const CommandArgs& args) {
    auto sources = decode_sources(args.sources("sources"));
    if (!sources) return Outcome::error(sources.error());
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    return reply(h->engine().start(*sources, args.optional_text("projectId")));
  };
  bodies["pause_recording"] = [b](const CommandArgs&) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    return reply(h->engine().pause());
  };
  bodies["resume_recording"] = [b](const CommandArgs&) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    return reply(h->engine().resume());
  };
  bodies["stop_recording"] = [b](const CommandArgs&) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    auto result = h->engine().stop();
    if (!result) return Outcome::error(result.error().display());
    return Outcome::ok(audio::to_json(*result));
  };
  bodies["cancel_recording"] = [b](const CommandArgs&) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    h->engine().cancel();
    return Outcome::ok();
  };
  bodies["save_chunk"] = [b](const CommandArgs&) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    return reply(h->engine().save_recovery_chunk());
  };
  bodies["restart_microphone_capture"] = [b](const CommandArgs&) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    return reply(h->engine().restart_microphone());
  };
  bodies["stop_recording_for_recovery"] = [b](const CommandArgs&) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    auto kept = h->engine().stop_for_recovery();
    if (!kept) return Outcome::error(kept.error().display());
    return Outcome::ok(Json(*kept));
  };
  bodies["recover_session"] = [b](const CommandArgs& args) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    auto result = h->engine().recover_session(args.text("sessionId"));
    if (!result) return Outcome::error(result.error().display());
    return Outcome::ok(audio::to_json(*result));
  };
  bodies["dismiss_recovery"] = [b](const CommandArgs& args) {
    auto h = b->engine();
    std::unique_lock lock(h->lock());
    return reply(h->engine().dismiss_recovery(args.text("sessionId")));
  };

  // ---- Without the engine lock ----
  bodies["close_main_window"] = [b](const CommandArgs& args) {
    audio::preserve_live_recording(*b->engine(), "window closed");
    auto window = args.app().shell().window("main");
    if (!window) return Outcome::ok();
    if (auto st = window->close(); !st) return Outcome::error(st.error());
    return Outcome::ok();
  };
  bodies["read_recording_file"] = [](const CommandArgs& args) {
    auto path = audio::resolve_recording_path(args.text("filePath"));
    if (!path) return Outcome::error(path.error());
    auto bytes = audio::read_whole_file(*path);
    if (!bytes) return Outcome::error("Failed to read recording file: " + bytes.error());
    return Outcome::raw(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  };
  bodies["delete_recording_file"] = [](const CommandArgs& args) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(args.text("filePath"), ec);
    if (ec == std::errc::no_such_file_or_directory) return Outcome::ok();  // nothing to delete
    if (ec) return Outcome::error("Failed to delete recording file: " + audio::os_error_text(ec));
    const fs::path folder = fs::canonical(audio::recordings_dir(), ec);
    if (ec) return Outcome::error("Recordings directory unavailable: " + audio::os_error_text(ec));
    if (!audio::is_allowed_recording_file(canonical, folder)) {
      command_log()->warn("Rejected delete_recording_file: {}", audio::to_utf8_lossy(canonical.native()));
      return Outcome::error("Access denied: not a recording in the recordings directory");
    }
    if (!fs::remove(canonical, ec) || ec) {
      if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
      return Outcome::error("Failed to delete recording file: " + audio::os_error_text(ec));
    }
    return Outcome::ok();
  };
  return bodies;
}

}  // namespace quorvel::commands
