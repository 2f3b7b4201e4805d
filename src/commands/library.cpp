#include "commands/library.h"

#include <filesystem>

#include "platform/app.h"
#include "base/log.h"
#include "library/file_names.h"
#include "library/minutes.h"
#include "library/recordings.h"
#include "library/retention.h"
#include "library/text.h"
#include "library/unique_files.h"
#include "store/store.h"

namespace quorvel::commands {

namespace fs = std::filesystem;

namespace {

// The store that comes with the call's `queue`; the dispatcher refuses these
// commands before the body runs when there is no queue, so null only guards misuse.
std::shared_ptr<store::Store> db_of(const CommandArgs& args) { return args.store(); }

constexpr const char* kNoDatabase = "The local database is not available";

template <class T>
Outcome reply_text(const Result<T>& result) {
  return result ? Outcome::ok(Json(*result)) : Outcome::error(result.error());
}

}  // namespace

std::vector<std::pair<std::string_view, CommandBody>> library_command_bodies(LibraryCommandDeps deps) {
  auto clock = deps.clock;
  auto folders = deps.folders;
  std::vector<std::pair<std::string_view, CommandBody>> bodies;

  bodies.emplace_back("discard_recording_file", [](const CommandArgs& args) {
    auto db = db_of(args);
    if (!db) return Outcome::error(kNoDatabase);
    auto st = library::discard_recording_file(*db, fs::path(args.text("filePath")));
    return st ? Outcome::ok() : Outcome::error(st.error());
  });

  bodies.emplace_back("register_local_recording", [clock](const CommandArgs& args) {
    auto db = db_of(args);
    if (!db) return Outcome::error(kNoDatabase);
    library::RegisterRequest request{args.text("meetingId"), args.text("userId"), args.text("filePath"),
                                     args.optional_text("displayName")};
    return reply_text(library::register_local_recording(*db, *clock, request));
  });

  bodies.emplace_back("get_meeting_local_recording", [](const CommandArgs& args) {
    auto db = db_of(args);
    if (!db) return Outcome::error(kNoDatabase);
    auto found = library::get_meeting_local_recording(*db, args.text("meetingId"));
    return Outcome::ok(found ? library::to_json(*found) : Json(nullptr));
  });

  bodies.emplace_back("reveal_meeting_recording", [](const CommandArgs& args) {
    auto db = db_of(args);
    if (!db) return Outcome::error(kNoDatabase);
    auto path = library::meeting_recording_path(*db, args.text("meetingId"));
    if (!path) return Outcome::error(path.error());
    auto shown = args.app().shell().reveal_path(*path);
    return shown ? Outcome::ok() : Outcome::error("Could not show the recording: " + shown.error());
  });

  bodies.emplace_back("copy_meeting_recording_to_downloads", [folders](const CommandArgs& args) {
    auto db = db_of(args);
    if (!db) return Outcome::error(kNoDatabase);
    auto path = library::meeting_recording_path(*db, args.text("meetingId"));
    if (!path) return Outcome::error(path.error());
    std::string name = library::file_name_text(*path);
    if (name.empty()) name = "recording.ogg";
    auto downloads = library::downloads_folder(*folders);
    if (!downloads) return Outcome::error(downloads.error());
    auto copied = library::copy_to_unique_file(*path, *downloads, library::sanitize_file_name(name));
    if (!copied) return Outcome::error(copied.error());
    return Outcome::ok(Json(library::path_text(*copied)));
  });

  bodies.emplace_back("reveal_recordings_folder", [](const CommandArgs& args) {
    auto folder = library::ensure_recordings_folder();
    if (!folder) return Outcome::error(folder.error());
    auto shown = args.app().shell().reveal_path(*folder);
    return shown ? Outcome::ok() : Outcome::error("Could not open the recordings folder: " + shown.error());
  });

  bodies.emplace_back("get_recordings_folder", [](const CommandArgs&) {
    auto folder = library::ensure_recordings_folder();
    if (!folder) return Outcome::error(folder.error());
    return Outcome::ok(library::to_json(library::recordings_folder_stats(*folder)));
  });

  bodies.emplace_back("get_local_retention", [](const CommandArgs& args) {
    auto db = db_of(args);
    if (!db) return Outcome::error(kNoDatabase);
    return Outcome::ok(Json(std::string(library::retention_name(library::load_local_retention(*db)))));
  });

  bodies.emplace_back("set_local_retention", [clock](const CommandArgs& args) {
    auto db = db_of(args);
    if (!db) return Outcome::error(kNoDatabase);
    // The dispatcher has already refused any word but the three names.
    const auto retention = library::parse_retention_name(args.retention("retention"));
    if (!retention) return Outcome::error("unknown variant `" + args.retention("retention") + "`");
    auto st = db->settings().set_setting(library::LOCAL_RETENTION_KEY, library::retention_name(*retention));
    if (!st) return Outcome::error(st.error().display());
    return Outcome::ok(library::to_json(library::apply_local_retention(*db, *clock)));
  });

  bodies.emplace_back("mark_local_recording_processed", [clock](const CommandArgs& args) {
    auto db = db_of(args);
    if (!db) return Outcome::error(kNoDatabase);
    auto changed = db->local_recordings().set_processed_at(args.text("meetingId"));
    if (!changed) return Outcome::error(changed.error().display());
    (void)library::apply_local_retention(*db, *clock);
    return Outcome::ok();
  });

  bodies.emplace_back("save_meeting_markdown", [clock](const CommandArgs& args) {
    auto db = db_of(args);
    if (!db) return Outcome::error(kNoDatabase);
    return reply_text(library::save_meeting_markdown(*db, *clock, args.text("meetingId"),
                                                     args.text("suggestedStem"), args.text("contents")));
  });

  bodies.emplace_back("save_download", [folders](const CommandArgs& args) {
    auto folder = library::downloads_folder(*folders);
    if (!folder) return Outcome::error(folder.error());
    auto written = library::write_unique_file(*folder, library::sanitize_file_name(args.text("fileName")),
                                              args.bytes("contents"));
    if (!written) return Outcome::error(written.error());
    return Outcome::ok(Json(library::path_text(*written)));
  });

  return bodies;
}

}  // namespace quorvel::commands
