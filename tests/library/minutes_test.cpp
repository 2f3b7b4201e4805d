// Minutes saved as Markdown beside the recording, rewritten in place while
// unedited and written to a dated file once the user has edited them.
#include "library/minutes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <future>
#include <thread>

#include "library_fixture.h"
#include "support/raw_db.h"

namespace quorvel::library::testing {
namespace {

using Outcome = commands::Outcome;

class Minutes : public LibraryTest {
 protected:
  Outcome save(const std::string& contents, const std::string& meeting = "m1",
               const std::string& stem = "ignored") {
    return run("save_meeting_markdown",
               {{"meetingId", meeting}, {"suggestedStem", stem}, {"contents", contents}});
  }
  std::string saved(const std::string& contents, const std::string& meeting = "m1",
                    const std::string& stem = "ignored") {
    Outcome o = save(contents, meeting, stem);
    EXPECT_EQ(o.kind, Outcome::Kind::Json) << o.json.dump();
    return o.kind == Outcome::Kind::Json ? o.json.get<std::string>() : "";
  }
  void with_recording(const std::string& name) {
    ASSERT_TRUE(
        db_->local_recordings().register_skipped_recording({"m1", "u", rec(name).string(), kNow}).ok());
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
};

TEST(Blake3, KnownVectors) {
  EXPECT_EQ(blake3_hex(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(blake3_hex("abc"), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST_F(Minutes, RewrittenInPlaceUntilEditedThenDated) {
  with_recording("Weekly sync.ogg");
  const fs::path plain = folder_ / "Weekly sync.md";
  EXPECT_EQ(saved("v1"), plain.string());
  EXPECT_EQ((*db_->minutes_notes().get_vault_note("m1"))->md_hash, blake3_hex("v1"));
  EXPECT_EQ(saved("v2"), plain.string());
  EXPECT_EQ(saved("v2"), plain.string());  // the same bytes again still rewrite
  EXPECT_EQ(read(plain), "v2");
  EXPECT_EQ(entries(), 2u);  // the recording and one note, no temporary left

  std::ofstream(plain, std::ios::binary) << "v3";  // the user edits one byte
  const fs::path dated = folder_ / "Weekly sync (updated 2025-03-04).md";
  EXPECT_EQ(saved("v4"), dated.string());
  EXPECT_EQ(read(plain), "v3");
  EXPECT_EQ((*db_->minutes_notes().get_vault_note("m1"))->file_path, dated.string());
  EXPECT_EQ(saved("v5"), dated.string());
  EXPECT_EQ(read(dated), "v5");

  std::ofstream(dated, std::ios::binary) << "edited too";
  EXPECT_EQ(saved("v6"), (folder_ / "Weekly sync (updated 2025-03-04) (1).md").string());
  EXPECT_EQ(read(dated), "edited too");

  fs::remove(folder_ / "Weekly sync (updated 2025-03-04) (1).md");
  // The note's file is gone: a fresh plain name, beside the user's edited file.
  EXPECT_EQ(saved("v7"), (folder_ / "Weekly sync (1).md").string());
  EXPECT_EQ(read(plain), "v3");
}

TEST_F(Minutes, FreshNames) {
  struct Case {
    const char* name;
    std::optional<std::string> recording;  // registered for the meeting
    std::vector<std::string> existing;
    std::string suggested;
    std::string expected;
  };
  const std::string long_stem(120, 's');
  const Case cases[] = {
      {"deleted note file gives the plain name again", "Weekly sync.ogg", {}, "x", "Weekly sync.md"},
      {"unrelated file of that name", "Standup.ogg", {"Standup.md"}, "x", "Standup (1).md"},
      {"no recording and no suggestion", std::nullopt, {}, "", "quorvel-export.md"},
      {"suggestion sanitized", std::nullopt, {}, "Q3: plan?", "Q3 plan.md"},
      {"long stem cut with its extension", long_stem + ".ogg", {}, "x", std::string(117, 's') + ".md"},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string meeting = "meeting-" + std::to_string(i++);
    if (c.recording) {
      ASSERT_TRUE(db_->local_recordings()
                      .register_skipped_recording({meeting, "u", (folder_ / *c.recording).string(), kNow})
                      .ok());
    }
    for (const auto& name : c.existing) rec(name, "theirs");
    if (std::string(c.name).starts_with("deleted")) {
      ASSERT_EQ(saved("first", meeting), (folder_ / c.expected).string());
      fs::remove(folder_ / c.expected);
    }
    EXPECT_EQ(saved("minutes", meeting, c.suggested), (folder_ / c.expected).string());
    EXPECT_EQ(read(folder_ / c.expected), "minutes");
    for (const auto& name : c.existing) EXPECT_EQ(read(folder_ / name), "theirs");
  }
}

TEST_F(Minutes, ConcurrentSavesOfOneMeetingLeaveOneConsistentNote) {
  with_recording("Daily.ogg");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 10; ++i) saved("v" + std::to_string(t) + "-" + std::to_string(i));
    });
  }
  for (auto& th : threads) th.join();
  auto note = *db_->minutes_notes().get_vault_note("m1");
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->file_path, (folder_ / "Daily.md").string());
  EXPECT_EQ(blake3_hex(read(folder_ / "Daily.md")), note->md_hash);
  EXPECT_EQ(entries(), 2u);
}

// Something other than a regular file where the note points (a pipe, a
// folder, a link) counts as gone: the save does not wait on it, a fresh file
// is written beside it, and what stands there is left alone. A save that
// still blocked would hold the lock of every save: the case is bounded, and a
// blocked reader is released through the pipe's write side.
TEST_F(Minutes, WhatIsNoRegularFileWhereTheNotePointsCountsAsGone) {
  const fs::path elsewhere = dir_ / "elsewhere.md";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> replace;
  };
  const Case cases[] = {
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a link to a file with the same bytes", [&](const fs::path& p) { fs::create_symlink(elsewhere, p); }},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string meeting = "meeting-" + std::to_string(i++);
    const std::string stem = "Minutes " + std::to_string(i);
    const fs::path plain = folder_ / (stem + ".md");
    ASSERT_EQ(saved("v1", meeting, stem), plain.string());
    std::ofstream(elsewhere, std::ios::binary | std::ios::trunc) << "v1";
    fs::remove(plain);
    c.replace(plain);

    auto pending = std::async(std::launch::async, [&] { return save("v2", meeting, stem); });
    if (pending.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "the save blocked on what stands at " << plain;
      const int release = ::open(plain.c_str(), O_WRONLY | O_NONBLOCK);
      if (release >= 0) ::close(release);
    }
    Outcome o = pending.get();
    const fs::path fresh = folder_ / (stem + " (1).md");
    ASSERT_EQ(o.kind, Outcome::Kind::Json) << o.json.dump();
    EXPECT_EQ(o.json, fresh.string());
    EXPECT_EQ(read(fresh), "v2");
    EXPECT_EQ((*db_->minutes_notes().get_vault_note(meeting))->file_path, fresh.string());
    EXPECT_TRUE(fs::exists(fs::symlink_status(plain)));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(plain)));
    EXPECT_EQ(read(elsewhere), "v1");
    // Other meetings save as before.
    EXPECT_EQ(saved("other", meeting + "-next", stem + " next"), (folder_ / (stem + " next.md")).string());
  }
}

// A rewrite that cannot go through its temporary file leaves the minutes and
// the note as they were.
TEST_F(Minutes, FailedRewriteKeepsTheOldFile) {
  with_recording("Weekly sync.ogg");
  const fs::path plain = folder_ / "Weekly sync.md";
  ASSERT_EQ(saved("v1"), plain.string());
  fs::create_directory(folder_ / ".Weekly sync.md.tmp");  // blocks the temporary name
  EXPECT_EQ(error_of(save("v2")), "Could not save the minutes: File exists (os error 17)");
  EXPECT_EQ(read(plain), "v1");
  EXPECT_EQ((*db_->minutes_notes().get_vault_note("m1"))->md_hash, blake3_hex("v1"));
  EXPECT_EQ((*db_->minutes_notes().get_vault_note("m1"))->file_path, plain.string());
}

TEST_F(Minutes, DatabaseErrorIsTheReply) {
  quorvel::testing::RawDb(dir_ / "data" / "upload_queue.db").exec("DROP TABLE vault_notes;");
  EXPECT_EQ(error_of(save("x")), "Database error: no such table: vault_notes");
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
}  // namespace quorvel::library::testing
