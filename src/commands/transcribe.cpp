/*
 * Builds the private-mode command rows over one shared Context. The Context holds the
 * dependencies, with product defaults filled in for unset members, and a do-nothing crash
 * reporter. The models folder is derived from the recordings folder at every call. Status,
 * download and delete work through the catalogue, models folder, disk and flags. The two cancel
 * rows only set flags. transcribe_recording checks the file and then replies with a
 * PrivateModeError object whatever the check's outcome.
 */
#include "commands/transcribe.h"

#include <chrono>
#include <mutex>
#include <utility>

#include "audio/recordings_dir.h"
#include "platform/crash_reporter.h"
#include "transcribe/model_client.h"
#include "transcribe/private_mode_error.h"
#include "transcribe/private_mode_status.h"
#include "transcribe/recording_check.h"

namespace quorvel::commands {

namespace fs = std::filesystem;
using transcribe::PrivateModeError;

namespace {

Outcome reject(const PrivateModeError& error) {
  // Failures reply with the error's JSON object, which matches the rows' ErrorForm::Object.
  return Outcome::error_value(transcribe::private_error_json(error));
}

struct Context {
  TranscribeDeps deps;
  NullCrashReporter no_crash;

  // Without a reporter in the deps, the member NullCrashReporter receives the breadcrumbs.
  CrashReporter& crash() { return deps.crash ? *deps.crash : no_crash; }
  // Derived at each call, so a recordings_dir getter that changes its answer moves the models
  // folder with it.
  fs::path models_dir() const { return transcribe::private_mode_dir_for(deps.recordings_dir()) / "models"; }
};

}  // namespace

std::vector<Command> transcribe_commands(TranscribeDeps deps) {
  // Only unset members are replaced; the flags and catalogue members already carry defaults from
  // the struct.
  if (!deps.recordings_dir) deps.recordings_dir = [] { return audio::recordings_dir(); };
  if (!deps.disk) deps.disk = std::make_shared<transcribe::StatvfsDiskSpace>();
  if (!deps.now) deps.now = [] { return std::chrono::steady_clock::now(); };
  if (!deps.make_client) deps.make_client = transcribe::model_download_client;
  // Every body captures this one shared Context, so the deps outlive the returned rows.
  auto context = std::make_shared<Context>();
  context->deps = std::move(deps);
  using enum ArgKind;
  std::vector<Command> rows;
  rows.push_back(
      {.name = "private_mode_status", .shape = Shape::Async, .body = [context](const CommandArgs&) {
         const TranscribeDeps& d = context->deps;
         return Outcome::ok(transcribe::to_json(
             transcribe::private_mode_status(d.catalogue, context->models_dir(), *d.disk, *d.flags)));
       }});
  rows.push_back({.name = "download_speaker_models",
                  .shape = Shape::Async,
                  .args = {{"onProgress", Channel}},
                  .error = ErrorForm::Object,
                  .body = [context](const CommandArgs& args) {
                    std::shared_ptr<ChannelSender> progress = args.channel("onProgress");
                    const TranscribeDeps& d = context->deps;
                    // Built fresh per call, so the download sees the current models folder and the
                    // context's crash reporter.
                    transcribe::ModelDownloadDeps download{
                        d.catalogue, context->models_dir(), d.make_client, *d.disk,
                        *d.flags,    context->crash(),      d.now};
                    auto result = transcribe::run_model_download(download, std::move(progress));
                    if (!result) return reject(result.error());
                    return Outcome::ok(nullptr);
                  }});
  rows.push_back({.name = "cancel_model_download", .body = [context](const CommandArgs&) {
                    // This row only sets the cancel flag and replies null at once; the running
                    // download is what observes the flag.
                    context->deps.flags->cancel_model_download();
                    return Outcome::ok(nullptr);
                  }});
  rows.push_back(
      {.name = "delete_speaker_models", .error = ErrorForm::Object, .body = [context](const CommandArgs&) {
         const TranscribeDeps& d = context->deps;
         // A success replies with the value delete_speaker_models reports.
         auto freed = transcribe::delete_speaker_models(d.catalogue, context->models_dir(), *d.flags);
         if (!freed) return reject(freed.error());
         return Outcome::ok(*freed);
       }});
  rows.push_back(
      {.name = "transcribe_recording",
       .shape = Shape::Async,
       .args = {{"filePath", Text}, {"speakers", U32}, {"locale", OptText}, {"onProgress", Channel}},
       .error = ErrorForm::Object,
       .body = [context](const CommandArgs& args) {
         const std::string& file_path = args.text("filePath");
         (void)args.u32("speakers");
         (void)args.optional_text("locale");
         std::shared_ptr<ChannelSender> progress = args.channel("onProgress");

         auto checked = transcribe::check_transcribable_recording(file_path, context->deps.recordings_dir());
         // No on-device engine here: a recording that passes is answered
         // "unavailable". Nothing is sent on the channel.
         PrivateModeError error = checked ? PrivateModeError::unavailable() : std::move(checked).error();
         transcribe::PrivateModeFlags& flags = *context->deps.flags;
         {
           // The stored cancel handle is cleared under the flags' transcription mutex, the same
           // one that guards it elsewhere in the flags.
           std::lock_guard lock(flags.transcription_cancel_mutex);
           flags.active_transcription_cancel.reset();
         }
         return reject(error);
       }});
  rows.push_back({.name = "cancel_transcription", .body = [context](const CommandArgs&) {
                    context->deps.flags->cancel_transcription();
                    return Outcome::ok(nullptr);
                  }});
  return rows;
}

}  // namespace quorvel::commands
