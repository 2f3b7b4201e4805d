/*
 * Builds the library's command rows. Each row pairs a name, a shape, injection flags and its
 * argument keys in decoding order with a body lambda, which the dispatcher calls with the decoded
 * CommandArgs. Bodies that touch the database first fetch the store carried with the call and
 * answer kNoDatabase when it is null; the others go straight to library helpers or the shell. The
 * clock and known-folders pointers are copied once from the deps and captured by value only in the
 * bodies that need them. Helper failures become error outcomes with the helper's text; successes
 * become JSON values, JSON null or a valueless ok.
 */
#include "commands/library.h"

#include <filesystem>

#include "base/log.h"
#include "library/file_names.h"
#include "library/minutes.h"
#include "library/recordings.h"
#include "library/retention.h"
#include "library/text.h"
#include "library/unique_files.h"
#include "platform/app.h"
#include "store/store.h"

namespace quorvel::commands {

namespace fs = std::filesystem;

namespace {

// The store that comes with the call's `queue`; the dispatcher refuses these
// commands before the body runs when there is no queue, so null only guards misuse.
std::shared_ptr<store::Store> db_of(const CommandArgs& args) { return args.store(); }

// The reply text of every database-backed body below when the call carries no store; it is
// returned before any library helper runs.
constexpr const char* kNoDatabase = "The local database is not available";

// Maps a Result<T> straight onto an outcome: on success the held value wrapped in Json, otherwise
// the error unchanged, so T must be something Json can be built from.
template <class T>
Outcome reply_text(const Result<T>& result) {
  return result ? Outcome::ok(Json(*result)) : Outcome::error(result.error());
}

}  // namespace

// The two shared pointers are copied out of deps so each lambda can capture only the one it uses;
// every capturing row becomes another owner of it.
std::vector<Command> library_commands(LibraryCommandDeps deps) {
  auto clock = deps.clock;
  auto folders = deps.folders;
  using enum ArgKind;
  std::vector<Command> rows;
  rows.push_back({.name = "discard_recording_file",
                  .shape = Shape::Async,
                  .injects_queue = true,
                  .args = {{"filePath", Text}},
                  .error = ErrorForm::Text,
                  .body = [](const CommandArgs& args) {
                    auto db = db_of(args);
                    if (!db) return Outcome::error(kNoDatabase);
                    // The page's filePath text is turned into a path unchanged, and a failed
                    // status passes its error through as the reply text.
                    auto st = library::discard_recording_file(*db, fs::path(args.text("filePath")));
                    return st ? Outcome::ok() : Outcome::error(st.error());
                  }});
  rows.push_back(
      {.name = "register_local_recording",
       .shape = Shape::Async,
       .injects_queue = true,
       .args = {{"meetingId", Text}, {"userId", Text}, {"filePath", Text}, {"displayName", OptText}},
       .error = ErrorForm::Text,
       .body = [clock](const CommandArgs& args) {
         auto db = db_of(args);
         if (!db) return Outcome::error(kNoDatabase);
         // The request fields follow the row's argument order; displayName is OptText, so
         // optional_text gives the absent case when the page sent null or left the key out.
         library::RegisterRequest request{args.text("meetingId"), args.text("userId"), args.text("filePath"),
                                          args.optional_text("displayName")};
         // The captured clock supplies the registration's current time; reply_text turns the
         // helper's value into the JSON reply.
         return reply_text(library::register_local_recording(*db, *clock, request));
       }});
  rows.push_back({.name = "get_meeting_local_recording",
                  .shape = Shape::Async,
                  .injects_queue = true,
                  .args = {{"meetingId", Text}},
                  .body = [](const CommandArgs& args) {
                    auto db = db_of(args);
                    if (!db) return Outcome::error(kNoDatabase);
                    auto found = library::get_meeting_local_recording(*db, args.text("meetingId"));
                    // A meeting without a local recording is not an error: the reply is JSON null,
                    // and this row sets no error form.
                    return Outcome::ok(found ? library::to_json(*found) : Json(nullptr));
                  }});
  rows.push_back({.name = "reveal_meeting_recording",
                  .shape = Shape::Async,
                  .injects_app = true,
                  .injects_queue = true,
                  .args = {{"meetingId", Text}},
                  .error = ErrorForm::Text,
                  .body = [](const CommandArgs& args) {
                    auto db = db_of(args);
                    if (!db) return Outcome::error(kNoDatabase);
                    // The path is resolved before the shell is asked, so an unknown meeting
                    // answers with the library's own error text and nothing is revealed; only a
                    // failed reveal gets the prefix below.
                    auto path = library::meeting_recording_path(*db, args.text("meetingId"));
                    if (!path) return Outcome::error(path.error());
                    auto shown = args.app().shell().reveal_path(*path);
                    return shown ? Outcome::ok()
                                 : Outcome::error("Could not show the recording: " + shown.error());
                  }});
  rows.push_back({.name = "reveal_recordings_folder",
                  .shape = Shape::Async,
                  .injects_app = true,
                  .error = ErrorForm::Text,
                  .body = [](const CommandArgs& args) {
                    // The folder's error is passed through unprefixed, while a shell failure is
                    // prefixed with the recordings-folder text.
                    auto folder = library::ensure_recordings_folder();
                    if (!folder) return Outcome::error(folder.error());
                    auto shown = args.app().shell().reveal_path(*folder);
                    return shown ? Outcome::ok()
                                 : Outcome::error("Could not open the recordings folder: " + shown.error());
                  }});
  rows.push_back({.name = "get_recordings_folder",
                  .shape = Shape::Async,
                  .error = ErrorForm::Text,
                  .body = [](const CommandArgs&) {
                    // Needs neither the app nor the store: it resolves the folder and replies with
                    // its stats converted to JSON.
                    auto folder = library::ensure_recordings_folder();
                    if (!folder) return Outcome::error(folder.error());
                    return Outcome::ok(library::to_json(library::recordings_folder_stats(*folder)));
                  }});
  rows.push_back({.name = "mark_local_recording_processed",
                  .shape = Shape::Async,
                  .injects_queue = true,
                  .args = {{"meetingId", Text}},
                  .error = ErrorForm::Text,
                  .body = [clock](const CommandArgs& args) {
                    auto db = db_of(args);
                    if (!db) return Outcome::error(kNoDatabase);
                    // Marking the recording processed is the only step that can fail this call;
                    // the retention sweep after it has its result discarded, so a sweep problem
                    // still answers ok.
                    auto changed = db->local_recordings().set_processed_at(args.text("meetingId"));
                    if (!changed) return Outcome::error(changed.error().display());
                    (void)library::apply_local_retention(*db, *clock);
                    return Outcome::ok();
                  }});
  rows.push_back({.name = "set_local_retention",
                  .shape = Shape::Async,
                  .injects_queue = true,
                  .args = {{"retention", Retention}},
                  .error = ErrorForm::Text,
                  .body = [clock](const CommandArgs& args) {
                    auto db = db_of(args);
                    if (!db) return Outcome::error(kNoDatabase);
                    // The dispatcher has already refused any word but the three names.
                    const auto retention = library::parse_retention_name(args.retention("retention"));
                    if (!retention)
                      return Outcome::error("unknown variant `" + args.retention("retention") + "`");
                    auto st = db->settings().set_setting(library::LOCAL_RETENTION_KEY,
                                                         library::retention_name(*retention));
                    if (!st) return Outcome::error(st.error().display());
                    // The sweep runs right after the setting is saved, so the new retention takes
                    // effect in this call, and the reply is the JSON form of that sweep's result.
                    return Outcome::ok(library::to_json(library::apply_local_retention(*db, *clock)));
                  }});
  rows.push_back({.name = "get_local_retention",
                  .shape = Shape::Async,
                  .injects_queue = true,
                  .body = [](const CommandArgs& args) {
                    auto db = db_of(args);
                    if (!db) return Outcome::error(kNoDatabase);
                    // Replies with the stored retention as a JSON string built from
                    // retention_name.
                    return Outcome::ok(
                        Json(std::string(library::retention_name(library::load_local_retention(*db)))));
                  }});
  rows.push_back({.name = "copy_meeting_recording_to_downloads",
                  .shape = Shape::Async,
                  .injects_app = true,
                  .injects_queue = true,
                  .args = {{"meetingId", Text}},
                  .error = ErrorForm::Text,
                  .body = [folders](const CommandArgs& args) {
                    auto db = db_of(args);
                    if (!db) return Outcome::error(kNoDatabase);
                    auto path = library::meeting_recording_path(*db, args.text("meetingId"));
                    if (!path) return Outcome::error(path.error());
                    // A path whose file name text is empty falls back to recording.ogg; the name
                    // is then sanitised, and copy_to_unique_file chooses the file in Downloads
                    // whose path text becomes the reply.
                    std::string name = library::file_name_text(*path);
                    if (name.empty()) name = "recording.ogg";
                    // Downloads is resolved through the captured known folders only after the
                    // recording is found, so a missing recording is reported before any folder
                    // lookup.
                    auto downloads = library::downloads_folder(*folders);
                    if (!downloads) return Outcome::error(downloads.error());
                    auto copied =
                        library::copy_to_unique_file(*path, *downloads, library::sanitize_file_name(name));
                    if (!copied) return Outcome::error(copied.error());
                    return Outcome::ok(Json(library::path_text(*copied)));
                  }});
  rows.push_back({.name = "save_download",
                  .injects_app = true,
                  .args = {{"fileName", Text}, {"contents", Bytes}},
                  .error = ErrorForm::Text,
                  .body = [folders](const CommandArgs& args) {
                    // No store is read here: the contents bytes are written under the sanitised
                    // fileName as a unique file in Downloads, and the written path is returned as
                    // text.
                    auto folder = library::downloads_folder(*folders);
                    if (!folder) return Outcome::error(folder.error());
                    auto written = library::write_unique_file(
                        *folder, library::sanitize_file_name(args.text("fileName")), args.bytes("contents"));
                    if (!written) return Outcome::error(written.error());
                    return Outcome::ok(Json(library::path_text(*written)));
                  }});
  rows.push_back({.name = "save_meeting_markdown",
                  .shape = Shape::Async,
                  .injects_queue = true,
                  .args = {{"meetingId", Text}, {"suggestedStem", Text}, {"contents", Text}},
                  .error = ErrorForm::Text,
                  .body = [clock](const CommandArgs& args) {
                    auto db = db_of(args);
                    if (!db) return Outcome::error(kNoDatabase);
                    // The captured clock gives the minutes' local date; the helper's Result goes
                    // through reply_text, so its value becomes the JSON reply.
                    return reply_text(library::save_meeting_markdown(*db, *clock, args.text("meetingId"),
                                                                     args.text("suggestedStem"),
                                                                     args.text("contents")));
                  }});
  // The rows come back in push order, which the dispatcher keeps as given.
  return rows;
}

}  // namespace quorvel::commands
