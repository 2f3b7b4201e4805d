// Stand-in for the command dispatcher while src/lib/dispatcher.cpp is not in
// this tree (CMake drops this file as soon as it is): knows the 57 names and
// their shape, answers each with its installed body or the placeholder
// "not available in this build: {command}". Text arguments are passed on
// as they are; the real dispatcher decodes every kind of argument.
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include "audio/recordings_dir.h"

#include "lib/app.h"
#include "lib/dispatcher.h"

namespace quorvel::commands {
namespace {

// Commands whose bodies run on the calling thread inside invoke, so their answer is handed to the
// reply before invoke returns.
const std::set<std::string, std::less<>>& synchronous() {
  static const std::set<std::string, std::less<>> names{
      "get_status", "get_progress", "get_audio_level", "get_capabilities", "check_permissions",
      "get_platform_info", "get_recovery_info", "get_system_audio_capturing", "get_capture_error",
      "save_download", "enqueue_upload", "retry_upload", "cancel_upload", "get_upload_queue_stats",
      "get_upload_queue_entries", "update_upload_auth_token", "clear_upload_auth_tokens", "check_mom_idempotency",
      "record_mom_triggered", "cancel_model_download", "delete_speaker_models", "cancel_transcription",
      "prepare_vault_key", "legacy_vault_exists", "delete_legacy_vault", "open_auth_window", "close_auth_window",
      "get_machine_id"};
  return names;
}

// Commands whose bodies are spawned on the app's runtime; a name in neither set is unknown to
// invoke, which then returns false.
const std::set<std::string, std::less<>>& asynchronous() {
  static const std::set<std::string, std::less<>> names{
      "start_recording", "pause_recording", "resume_recording", "stop_recording", "cancel_recording", "save_chunk",
      "stop_recording_for_recovery", "recover_session", "dismiss_recovery", "request_permissions",
      "restart_microphone_capture", "read_recording_file", "delete_recording_file", "close_main_window",
      "discard_recording_file", "register_local_recording", "get_meeting_local_recording",
      "reveal_meeting_recording", "reveal_recordings_folder", "get_recordings_folder",
      "mark_local_recording_processed", "set_local_retention", "get_local_retention",
      "copy_meeting_recording_to_downloads", "save_meeting_markdown", "private_mode_status",
      "download_speaker_models", "transcribe_recording", "check_maintenance"};
  return names;
}

void answer(ReplyHandle& reply, const Outcome& outcome) {
  switch (outcome.kind) {
    // Strings that are not valid UTF-8 are replaced during dumping, so serialising the result does
    // not throw here.
    case Outcome::Kind::Json: reply.ok_json(outcome.json.dump(-1, ' ', false, Json::error_handler_t::replace)); break;
    case Outcome::Kind::Bytes: reply.ok_bytes(outcome.bytes); break;
    case Outcome::Kind::Error: reply.error(outcome.json); break;
  }
}

// Reads a file inside the recordings folder as raw bytes (the raw-reply path).
Outcome read_recording_file(const CommandArgs& args) {
  std::error_code ec;
  // Both the folder and the requested file are made canonical first, so symlinks and ".." segments
  // are resolved before the containment check.
  const auto root = std::filesystem::canonical(audio::recordings_dir(), ec);
  if (ec) return Outcome::error("Recordings folder not found");
  const auto path = std::filesystem::canonical(args.text("filePath"), ec);
  if (ec) return Outcome::error("File not found: " + args.text("filePath"));
  auto rel = path.lexically_relative(root);
  // Example: with root /home/u/rec, /home/u/other.wav gives "../other.wav" and is refused, while
  // /home/u/rec/a.wav gives "a.wav" and is read.
  if (rel.empty() || *rel.begin() == "..") return Outcome::error("Path is outside the recordings folder");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading stops at end of file with only eof set, which passes; a stream that failed without
  // reaching the end is reported as an IO error.
  if (!in.good() && !in.eof()) return Outcome::error("IO error: cannot read " + path.string());
  return Outcome::raw(std::move(bytes));
}

}  // namespace

struct Dispatcher::Impl {
  App& app;
  std::map<std::string, CommandBody, std::less<>> bodies;
};

// read_recording_file has a body from the start; set_body can replace it or add bodies for the
// other listed names.
Dispatcher::Dispatcher(App& app) : impl_(std::make_unique<Impl>(Impl{app, {}})) {
  impl_->bodies.emplace("read_recording_file", read_recording_file);
}
Dispatcher::~Dispatcher() = default;

void Dispatcher::set_body(std::string_view command, CommandBody body) {
  impl_->bodies.insert_or_assign(std::string(command), std::move(body));
}

bool Dispatcher::invoke(Call& call) {
  const bool sync = synchronous().count(call.command) > 0;
  // False tells the caller the command is not known here, so it answers the call itself.
  if (!sync && asynchronous().count(call.command) == 0) return false;
  // A command without its text arguments is refused before its body runs.
  if (call.command == "read_recording_file" || call.command == "open_auth_window") {
    const char* key = call.command == "read_recording_file" ? "filePath" : "url";
    const Json* object = std::get_if<Json>(&call.payload);
    if (object == nullptr || !object->contains(key) || !(*object)[key].is_string()) {
      call.reply->error(Json("command " + call.command + " missing required key " + key));
      return true;
    }
  }
  CommandArgs args(call.command, &impl_->app, impl_->app.queue());
  // Only string values of an object payload become arguments; numbers, arrays, objects and other
  // non-strings are dropped, and a non-object payload yields no arguments at all. A string with
  // the channel prefix becomes a channel when a resolver is set, otherwise it stays text.
  if (const Json* object = std::get_if<Json>(&call.payload); object != nullptr && object->is_object()) {
    for (auto it = object->begin(); it != object->end(); ++it) {
      if (!it->is_string()) continue;
      const std::string& text = it->get<std::string>();
      if (text.rfind("__CHANNEL__:", 0) == 0 && call.resolve_channel) {
        auto channel = call.resolve_channel(*it);
        if (!channel) {
          // A channel that cannot be resolved answers the whole call with an error naming the key,
          // and no body runs.
          call.reply->error(Json("invalid args `" + it.key() + "` for command `" + call.command + "`: " + channel.error()));
          return true;
        }
        args.set(it.key(), *channel);
      } else {
        args.set(it.key(), text);
      }
    }
  }
  CommandBody body;
  if (auto it = impl_->bodies.find(call.command); it != impl_->bodies.end()) body = it->second;
  // The reply handle moves into a shared_ptr owned by the closure, so it stays alive until the
  // body has answered, on this thread or a runtime one; a listed name with no body answers "not
  // available in this build" with the command name.
  auto run = [body, args = std::move(args), reply = std::shared_ptr<ReplyHandle>(std::move(call.reply))] {
    answer(*reply, body ? body(args) : Outcome::error("not available in this build: " + args.command()));
  };
  // A synchronous body answers before invoke returns; a spawned one may answer later from another
  // thread, and invoke still returns true at once.
  if (sync) run();
  else impl_->app.runtime().spawn(run);
  return true;
}

}  // namespace quorvel::commands
