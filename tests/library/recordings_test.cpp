// The library commands on the recordings kept on this computer.
#include <cerrno>

#include "library/text.h"
#include "library_fixture.h"
#include "support/failing_file_system.h"
#include "support/raw_db.h"

namespace quorvel::library::testing {
namespace {

using Outcome = commands::Outcome;
using quorvel::testing::FailingFileSystem;
using quorvel::testing::FileCall;

// Adds two helpers: one puts rows straight into the upload queue, the other calls
// register_local_recording the way the app does.
class Recordings : public LibraryTest {
 protected:
  // Stores path exactly as given, without changing it, with the given status. The meeting id is
  // "m-" plus id, so these entries never share a meeting with "m1", the default that reg uses.
  void enqueue_named(const std::string& id, const std::string& path, store::UploadStatus status) {
    store::UploadEntry e;
    e.id = id;
    e.meeting_id = "m-" + id;
    e.project_id = "p";
    e.user_id = "u";
    e.file_path = path;
    e.file_name = "u/m.ogg";
    e.mime_type = "audio/ogg";
    e.status = status;
    e.created_at = e.updated_at = kNow;
    ASSERT_TRUE(db_->upload_entries().enqueue_upload_tx(e, std::nullopt).ok());
  }
  // The display name goes through as an optional, so the cases with no display name call the
  // command too. The user id is always "u1".
  Outcome reg(const std::string& path, std::optional<std::string> display,
              const std::string& meeting = "m1") {
    return run("register_local_recording", {{"meetingId", meeting},
                                            {"userId", std::string("u1")},
                                            {"filePath", path},
                                            {"displayName", display}});
  }
};

// discard_recording_file deletes a file only when it is a regular file directly in the folder, its
// name starts with recording_ and ends in .ogg in any case, and no queue entry or local row names
// it. Every other case below is refused and leaves the file in place.
TEST_F(Recordings, DiscardOnlyUnclaimedEngineRecordings) {
  // A folder with a name that qualifies, to show that the name alone is not enough.
  fs::create_directory(folder_ / "recording_x.ogg");
  rec("2026-10-15 Acme - Weekly sync.ogg");
  rec("recording_5.wav");
  rec("rec_5.ogg");
  rec("recording_5.OGG");
  // The next three qualifying names are each claimed below in a different way: a cancelled queue
  // entry, a failed entry stored through a link, and a local row marked deleted.
  rec("recording_1700000000.ogg");
  rec("recording_1700000001.ogg");
  rec("recording_1700000002.ogg");
  enqueue_named("q1", (folder_ / "recording_1700000000.ogg").string(), store::UploadStatus::Cancelled);
  // Stored through a link to the folder: protected by its canonical form.
  fs::create_directory_symlink(folder_, dir_ / "via-link");
  // The matching case passes the direct path, so a plain comparison of the two strings would not
  // protect this file.
  enqueue_named("q2", (dir_ / "via-link" / "recording_1700000001.ogg").string(), store::UploadStatus::Failed);
  ASSERT_TRUE(
      db_->local_recordings()
          .register_skipped_recording({"m9", "u", (folder_ / "recording_1700000002.ogg").string(), kNow})
          .ok());
  // Marking the row deleted does not release the file: the case "named by a swept local row" still
  // expects it kept.
  ASSERT_TRUE(db_->local_recordings().mark_local_recording_deleted("m9").ok());
  // A file beside the recordings folder, not inside it.
  std::ofstream(dir_ / "outside.ogg") << "x";

  const std::string unsaved = "Only an unsaved recording can be discarded";
  const std::string kept = "This recording belongs to a meeting and is kept";
  struct Case {
    const char* name;
    fs::path path;
    std::string error;  // empty: success
    bool gone_after;
  };
  // gone_after means that nothing exists at the path afterwards. That also holds for paths that
  // never existed, as in the first and last cases.
  const Case cases[] = {
      {"missing file", folder_ / "recording_404.ogg", "", true},
      {"meeting name", folder_ / "2026-10-15 Acme - Weekly sync.ogg", unsaved, false},
      {"wav", folder_ / "recording_5.wav", unsaved, false},
      {"other prefix", folder_ / "rec_5.ogg", unsaved, false},
      {"directory", folder_ / "recording_x.ogg", unsaved, false},
      {"outside the folder", dir_ / "outside.ogg", "Access denied: path is outside the recordings directory",
       false},
      {"named by a queue entry as stored", folder_ / "recording_1700000000.ogg", kept, false},
      {"named by a queue entry through a link", folder_ / "recording_1700000001.ogg", kept, false},
      {"named by a swept local row", folder_ / "recording_1700000002.ogg", kept, false},
      {"unclaimed, capital extension", folder_ / "recording_5.OGG", "", true},
      // Only a missing file is nothing to do; any other lookup failure is the reply.
      {"path through a file", folder_ / "rec_5.ogg" / "recording_1.ogg",
       "Could not discard the recording: Not a directory (os error 20)", true},
  };
  // The expected text comes first, so a failing case prints both messages; a success case expects
  // the "<no error>" literal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = run("discard_recording_file", {{"filePath", c.path.string()}});
    EXPECT_EQ(c.error.empty() ? "<no error>" : c.error, error_of(o));
    // symlink_status looks at the entry itself, so a link would count as present even when its
    // target is gone.
    EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.gone_after);
  }
}

// Registration moves the file to the trimmed display name, with forbidden characters dropped and
// the extension kept. A taken name gets a counter, and a blank or absent display name leaves the
// file where it is.
TEST_F(Recordings, RegisterRenamesAfterTheMeeting) {
  struct Case {
    const char* name;
    std::string file;
    std::optional<std::string> display;
    std::vector<std::string> existing;
    std::string expected;
  };
  const Case cases[] = {
      {"display name trimmed",
       "recording_1700000000.ogg",
       "  2026-10-15 Acme - Weekly sync  ",
       {},
       "2026-10-15 Acme - Weekly sync.ogg"},
      {"taken name gets a counter",
       "recording_1700000000.ogg",
       "Weekly sync",
       {"Weekly sync.ogg"},
       "Weekly sync (1).ogg"},
      {"forbidden characters", "recording_1700000000.ogg", "Q3: plan/review", {}, "Q3 planreview.ogg"},
      {"blank display name keeps the name",
       "recording_1700000000.ogg",
       "   ",
       {},
       "recording_1700000000.ogg"},
      {"no display name keeps the name",
       "recording_1700000000.ogg",
       std::nullopt,
       {},
       "recording_1700000000.ogg"},
      {"already named", "Standup.ogg", "Standup", {}, "Standup.ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the folder so each case starts alone. All cases use meeting m1, so the row checked
    // below is the one the latest case left.
    for (const auto& e : fs::directory_iterator(folder_)) fs::remove(e.path());
    for (const auto& name : c.existing) rec(name, "other");
    const fs::path source = rec(c.file, "mine");
    Outcome o = reg(source.string(), c.display);
    ASSERT_EQ(o.kind, Outcome::Kind::Json) << o.json.dump();
    EXPECT_EQ(o.json, (folder_ / c.expected).string());
    EXPECT_EQ(read(folder_ / c.expected), "mine");
    // Only after a rename is the old name expected gone; when the name is kept, source and the
    // expected path are the same file.
    if (c.expected != c.file) {
      EXPECT_FALSE(fs::exists(source));
    }
    for (const auto& name : c.existing) EXPECT_EQ(read(folder_ / name), "other");
    // The row records the final path, is marked as upload skipped, and takes the clock's time,
    // which is never advanced in this test.
    auto row = *db_->local_recordings().get_local_recording("m1");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->file_path, (folder_ / c.expected).string());
    EXPECT_TRUE(row->upload_skipped);
    EXPECT_EQ(row->created_at, kNow);
  }
}

// Only finished recording files inside the folder can be registered. The folder itself and a
// missing file fail on reading, while chunk, session, minutes, text and extension-less files are
// refused by kind.
TEST_F(Recordings, RegisterRefusesWhatIsNotAFinishedRecording) {
  rec("chunk_abc_1700000000000.bin");
  rec("session_abc.json");
  rec("Weekly sync.md", "# minutes");
  rec("notes.txt", "notes");
  rec("recording_1700000000", "no extension");
  std::ofstream(dir_ / "outside.ogg") << "x";
  struct Case {
    const char* name;
    fs::path path;
    std::string error;
  };
  const std::string denied = "Access denied: not a recording in the recordings directory";
  const Case cases[] = {
      {"the folder itself", folder_, "Failed to read recording file: Is a directory (os error 21)"},
      {"a chunk file", folder_ / "chunk_abc_1700000000000.bin", denied},
      {"a session file", folder_ / "session_abc.json", denied},
      {"minutes beside the recording", folder_ / "Weekly sync.md", denied},
      {"a text file", folder_ / "notes.txt", denied},
      {"no extension", folder_ / "recording_1700000000", denied},
      {"outside", dir_ / "outside.ogg", "Access denied: path is outside the recordings directory"},
      {"missing", folder_ / "recording_1.ogg",
       "Failed to read recording file: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(reg(c.path.string(), "Name")), c.error);
  }
  // No refused call left a row for m1.
  EXPECT_FALSE(db_->local_recordings().get_local_recording("m1")->has_value());
  // Nothing was renamed: every refused file keeps its name and bytes.
  EXPECT_EQ(read(folder_ / "Weekly sync.md"), "# minutes");
  EXPECT_EQ(read(folder_ / "notes.txt"), "notes");
  EXPECT_EQ(read(folder_ / "recording_1700000000"), "no extension");
  // The display name "Name" produced no file under any extension.
  EXPECT_FALSE(fs::exists(folder_ / "Name.md"));
}

// A refused minutes file is never renamed, so the retention sweep that the
// processed mark runs has nothing of it to delete.
TEST_F(Recordings, RefusedMinutesSurviveTheRetentionSweep) {
  const fs::path minutes = rec("Weekly sync.md", "# minutes");
  // This retention setting is what gives the processed mark a sweep to run.
  ASSERT_TRUE(db_->settings().set_setting("local_retention", "after_upload_and_transcription").ok());
  EXPECT_EQ(error_of(reg(minutes.string(), "Weekly sync")),
            "Access denied: not a recording in the recordings directory");
  // The mark still succeeds with no row registered for m1.
  EXPECT_EQ(error_of(run("mark_local_recording_processed", {{"meetingId", std::string("m1")}})),
            "<no error>");
  EXPECT_EQ(read(minutes), "# minutes");
}

// An empty path is a caller's mistake: a clear error, and the folder is not
// even created. A path that names nothing is a discard already done.
TEST_F(Recordings, DiscardOfAnEmptyPathIsRefusedWithoutTouchingTheFolder) {
  // The folder is removed first, so its absence afterwards shows the empty path was refused before
  // the folder was made.
  fs::remove_all(folder_);
  EXPECT_EQ(error_of(run("discard_recording_file", {{"filePath", std::string()}})),
            "Could not discard the recording: no file path was given");
  EXPECT_FALSE(fs::exists(folder_));
  EXPECT_EQ(error_of(run("discard_recording_file", {{"filePath", (folder_ / "recording_404.ogg").string()}})),
            "<no error>");
}

TEST_F(Recordings, RegisterTwiceUpdatesTheRowAndADatabaseErrorRestoresTheName) {
  const fs::path first = rec("recording_1.ogg");
  ASSERT_EQ(reg(first.string(), "Weekly").json, (folder_ / "Weekly.ogg").string());
  // The hour passes before the second registration, so a replaced row would show a later
  // created_at; it stays at kNow.
  clock_->advance(1h);
  // Registering the file under the name it already has returns that same path.
  ASSERT_EQ(reg((folder_ / "Weekly.ogg").string(), "Weekly").json, (folder_ / "Weekly.ogg").string());
  EXPECT_EQ((*db_->local_recordings().get_local_recording("m1"))->created_at,
            kNow);  // the row was updated in place

  const fs::path second = rec("recording_2.ogg");
  // With the table gone the row write fails after the rename, and the rename is undone: the old
  // name exists again and Other.ogg does not.
  quorvel::testing::RawDb(dir_ / "data" / "upload_queue.db").exec("DROP TABLE local_recordings;");
  Outcome o = reg(second.string(), "Other", "m2");
  EXPECT_EQ(error_of(o), "Database error: no such table: local_recordings");
  EXPECT_TRUE(fs::exists(second));
  EXPECT_FALSE(fs::exists(folder_ / "Other.ogg"));
}

// A volume without hard links, and one where the old name cannot be removed:
// the failing file system.
TEST_F(Recordings, RenameFallsBackWithoutHardLinksAndNeverReplaces) {
  // With hard links refused, the rename takes another route and still avoids the taken name,
  // giving Weekly (1).ogg and leaving the other file's bytes alone.
  FailingFileSystem ops;
  ops.fail_every(FileCall::hard_link, std::error_code(EPERM, std::generic_category()));
  rec("Weekly.ogg", "other");
  const fs::path source = rec("recording_1.ogg", "mine");
  auto moved = rename_recording_for_meeting(source, "Weekly", ops);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, folder_ / "Weekly (1).ogg");
  EXPECT_EQ(read(*moved), "mine");
  EXPECT_EQ(read(folder_ / "Weekly.ogg"), "other");
  EXPECT_FALSE(fs::exists(source));

  FailingFileSystem sticky;
  // Removing the old name fails after the link is made; the call still succeeds and both names
  // remain.
  sticky.fail_every(FileCall::remove, std::error_code(EACCES, std::generic_category()));
  const fs::path kept = rec("recording_2.ogg", "two");
  auto linked = rename_recording_for_meeting(kept, "Daily", sticky);
  ASSERT_TRUE(linked);
  EXPECT_EQ(*linked, folder_ / "Daily.ogg");
  EXPECT_TRUE(fs::exists(kept));  // both names stay

  // A name that appears between the check and the rename is not replaced.
  FailingFileSystem racing;
  racing.fail_every(FileCall::hard_link, std::error_code(EXDEV, std::generic_category()));
  // With exists() failing, the rename cannot learn from it that Race.ogg is taken, yet it still
  // lands on Race (1).ogg and leaves the other file intact.
  racing.fail_every(FileCall::exists,
                    std::error_code(EIO, std::generic_category()));  // exists() misses files
  rec("Race.ogg", "theirs");
  auto raced = rename_recording_for_meeting(rec("recording_4.ogg", "ours"), "Race", racing);
  ASSERT_TRUE(raced) << raced.error();
  EXPECT_EQ(*raced, folder_ / "Race (1).ogg");
  EXPECT_EQ(read(folder_ / "Race.ogg"), "theirs");

  // Without hard links, a failing rename is the reply.
  FailingFileSystem no_links;
  no_links.fail_every(FileCall::hard_link, std::error_code(EPERM, std::generic_category()));
  // A source that does not exist, with no hard links, is an error that names the path, and no
  // target file is left behind.
  const fs::path vanished = folder_ / "recording_404.ogg";
  auto failed = rename_recording_for_meeting(vanished, "Lost", no_links);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "Could not rename " + vanished.string() + ": No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(folder_ / "Lost.ogg"));

  // Registration takes only recording files, but the rename itself gives a
  // file without an extension ".ogg".
  auto bare = rename_recording_for_meeting(rec("recording_1700000000", "raw"), "Standup");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(*bare, folder_ / "Standup.ogg");
  EXPECT_EQ(read(*bare), "raw");

  // A bare name with no parent folder is refused before any file work.
  EXPECT_EQ(rename_recording_for_meeting("bare.ogg", "x").error(), "bare.ogg has no folder");
  // Fills Full.ogg and Full (1) through Full (999), which is 1000 names, so the counter runs out
  // and the rename is refused.
  for (int n = 0; n <= 999; ++n) rec(n == 0 ? "Full.ogg" : "Full (" + std::to_string(n) + ").ogg");
  EXPECT_EQ(rename_recording_for_meeting(rec("recording_3.ogg"), "Full").error(),
            "Too many recordings named Full.ogg");
}

TEST_F(Recordings, MeetingLookupRevealAndCopy) {
  const fs::path file = rec("Weekly sync.ogg", "0123456789");
  ASSERT_TRUE(db_->local_recordings().register_skipped_recording({"m1", "u", file.string(), kNow}).ok());
  ASSERT_TRUE(db_->local_recordings()
                  .register_skipped_recording({"gone", "u", (folder_ / "deleted.ogg").string(), kNow})
                  .ok());

  Outcome found = run("get_meeting_local_recording", {{"meetingId", std::string("m1")}});
  // sizeBytes is the byte count of the file: "0123456789" has 10 bytes.
  EXPECT_EQ(found.json.dump(), Json({{"path", file.string()}, {"sizeBytes", 10}}).dump());
  // "nobody" has no row, and "gone" has a row whose file does not exist; both look up as null.
  for (const char* m : {"nobody", "gone"}) {
    SCOPED_TRACE(m);
    EXPECT_TRUE(run("get_meeting_local_recording", {{"meetingId", std::string(m)}}).json.is_null());
  }

  EXPECT_EQ(error_of(run("copy_meeting_recording_to_downloads", {{"meetingId", std::string("nobody")}})),
            "This meeting's recording isn't on this computer.");
  EXPECT_FALSE(fs::exists(dir_ / "Downloads"));  // not looked up before the row
  // A row whose file is missing gets its own message, unlike a meeting with no row at all.
  EXPECT_EQ(error_of(run("copy_meeting_recording_to_downloads", {{"meetingId", std::string("gone")}})),
            "This meeting's recording is no longer on this computer.");
  fs::create_directories(dir_ / "Downloads");
  std::ofstream(dir_ / "Downloads" / "Weekly sync.ogg") << "old";
  Outcome copied = run("copy_meeting_recording_to_downloads", {{"meetingId", std::string("m1")}});
  // The copy avoids the taken name in Downloads, and the source stays where it was.
  EXPECT_EQ(copied.json, (dir_ / "Downloads" / "Weekly sync (1).ogg").string());
  EXPECT_EQ(read(dir_ / "Downloads" / "Weekly sync (1).ogg"), "0123456789");
  EXPECT_EQ(read(dir_ / "Downloads" / "Weekly sync.ogg"), "old");
  EXPECT_TRUE(fs::exists(file));

  EXPECT_TRUE(run("reveal_meeting_recording", {{"meetingId", std::string("m1")}}).json.is_null());
  EXPECT_TRUE(run("reveal_recordings_folder").json.is_null());
  // Each reveal recorded its path in call order: the meeting's file, then the folder.
  EXPECT_EQ(shell_.revealed, (std::vector<fs::path>{file, folder_}));
  // Once the shell fails, each command puts its own prefix before the shell's text.
  shell_.fail_with = "no file manager";
  EXPECT_EQ(error_of(run("reveal_meeting_recording", {{"meetingId", std::string("m1")}})),
            "Could not show the recording: no file manager");
  EXPECT_EQ(error_of(run("reveal_recordings_folder")),
            "Could not open the recordings folder: no file manager");

  // With the table gone, the lookup replies null rather than with an error.
  quorvel::testing::RawDb(dir_ / "data" / "upload_queue.db").exec("DROP TABLE local_recordings;");
  EXPECT_TRUE(run("get_meeting_local_recording", {{"meetingId", std::string("m1")}}).json.is_null());
}

// Only a.OGG (5 bytes) and b.flac (3 bytes) count, giving 2 files and 8 bytes. The chunk file, the
// Markdown file, the file in the subfolder and the link are all left out.
TEST_F(Recordings, FolderStatsCountOnlyAudioFilesDirectlyInside) {
  rec("a.OGG", "12345");
  rec("b.flac", "123");
  rec("chunk_1_2.ogg", "1234567");
  rec("notes.md", "1");
  fs::create_directory(folder_ / "sub");
  std::ofstream(folder_ / "sub" / "recording.ogg") << "123456";
  fs::create_symlink(folder_ / "a.OGG", folder_ / "link.ogg");
  Outcome o = run("get_recordings_folder");
  EXPECT_EQ(o.json.dump(), Json({{"path", folder_.string()}, {"count", 2}, {"totalBytes", 8}}).dump());
  // A folder that does not exist gives zero files and zero bytes rather than an error.
  auto none = recordings_folder_stats(dir_ / "absent");
  EXPECT_EQ(std::tie(none.count, none.total_bytes), std::make_tuple(0u, std::uint64_t{0}));
}

TEST_F(Recordings, SaveDownloadWritesBytesUnderAFreeName) {
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 255};
  // Both calls use the same name: the colon is dropped, and the second call gets a counter before
  // the extension.
  Outcome first = run("save_download", {{"fileName", std::string("report: Q3.pdf")}, {"contents", bytes}});
  Outcome second = run("save_download", {{"fileName", std::string("report: Q3.pdf")}, {"contents", bytes}});
  EXPECT_EQ(first.json, (dir_ / "Downloads" / "report Q3.pdf").string());
  EXPECT_EQ(second.json, (dir_ / "Downloads" / "report Q3 (1).pdf").string());
  // The bytes, including 0 and 255, are written unchanged.
  EXPECT_EQ(read(dir_ / "Downloads" / "report Q3.pdf"), std::string("\x00\x01\x02\xff", 4));
  // With no downloads folder known, the command fails before writing anything.
  folders_->d.reset();
  EXPECT_EQ(error_of(run("save_download", {{"fileName", std::string("x")}, {"contents", bytes}})),
            "Could not locate a folder to save into: unknown path");
}

}  // namespace
}  // namespace quorvel::library::testing
