// Chunk and session files in a temporary recordings folder.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "audio/chunk_files.h"
#include "audio/durable_file.h"
#include "audio/recordings_dir.h"
#include "audio/session_file.h"
#include "support/temp_dir.h"

namespace quorvel::audio {
namespace {
namespace fs = std::filesystem;
// A session id in the form of a UUID. Its hyphens end up inside the session part of every chunk
// name built from it.
constexpr const char* ID = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Creates or truncates the file and writes the content to it.
void touch(const fs::path& p, std::string_view content = "x") { std::ofstream(p) << content; }

// setenv changes the whole process, so APPDATA is removed again before the test ends.
TEST(RecordingsDirTest, FollowsAppData) {
  ::setenv("APPDATA", "/tmp/appdata-x", 1);
  EXPECT_EQ(recordings_dir(), fs::path("/tmp/appdata-x/Quorvel/recordings"));
  ::unsetenv("APPDATA");
  // Without APPDATA, the folder is still resolved to an absolute path.
  EXPECT_TRUE(recordings_dir().is_absolute());
}

// A chunk number is an optional sign followed only by digits, within the int64 range. One past
// INT64_MAX is rejected instead of wrapping.
TEST(ChunkNameTest, NumberRule) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {{"10", 10},
               {"+7", 7},
               {"-5", -5},
               {"", std::nullopt},
               {"-", std::nullopt},
               {"abc", std::nullopt},
               {"1a", std::nullopt},
               {"9223372036854775807", INT64_MAX},
               {"-9223372036854775808", INT64_MIN},
               {"9223372036854775808", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_chunk_number(c.text), c.value);
  }
}

// The names the start-up sweep takes apart: a chunk's session is everything
// up to the last '_', a session file's id is its middle part.
TEST(ChunkNameTest, FileNameParsers) {
  struct ChunkCase {
    const char* name;
    std::optional<std::string> session;
    std::int64_t number;
  } chunks[] = {{"chunk_abc_10.bin", "abc", 10},     {"chunk_a_b_-5.bin", "a_b", -5},
                {"chunk_a__7.bin", "a_", 7},         {"chunk__7.bin", std::nullopt, 0},
                {"chunk_abc_.bin", std::nullopt, 0}, {"chunk_abc_x1.bin", std::nullopt, 0},
                {"chunk_abc.bin", std::nullopt, 0},  {"chunk_abc_1.bin.tmp", std::nullopt, 0},
                {"chunk_.bin", std::nullopt, 0},     {"session_abc.json", std::nullopt, 0}};
  for (const auto& c : chunks) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_chunk_file_name(c.name);
    ASSERT_EQ(parsed.has_value(), c.session.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->session_id, *c.session);
    EXPECT_EQ(parsed->number, c.number);
  }
  struct SessionCase {
    const char* name;
    std::optional<std::string> id;
  } sessions[] = {{"session_abc.json", "abc"},
                  {"session_.json", ""},
                  {"session_abc.json.tmp", std::nullopt},
                  {".session_abc.json.tmp", std::nullopt},
                  {"session.json", std::nullopt},
                  {"chunk_abc_1.bin", std::nullopt}};
  for (const auto& c : sessions) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_session_file_name(c.name);
    ASSERT_EQ(parsed.has_value(), c.id.has_value());
    if (parsed) {
      EXPECT_EQ(*parsed, *c.id);
    }
  }
}

// Each test gets its own fresh temporary folder.
class SessionFolderTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

// Chunks are sorted by number, not by text: "-5", "9", "10", "100", where text order would put
// "10" and "100" before "9". Names whose number does not parse are skipped.
TEST_F(SessionFolderTest, ListsChunksInNumericOrder) {
  for (const char* middle : {"100", "9", "abc", "", "-", "10", "-5"})
    touch(dir / fmt::format("chunk_{}_{}.bin", ID, middle));
  // Chunks of other sessions, and files with another extension, are left out of the listing.
  touch(dir / "chunk_other_1.bin");
  touch(dir / fmt::format("chunk_{}_3.txt", ID));
  auto chunks = list_session_chunks(dir.path(), ID);
  ASSERT_TRUE(chunks.ok());
  std::vector<std::string> names;
  for (auto& p : *chunks) names.push_back(p.filename());
  std::vector<std::string> expected;
  for (const char* n : {"-5", "9", "10", "100"}) expected.push_back(fmt::format("chunk_{}_{}.bin", ID, n));
  EXPECT_EQ(names, expected);
  // A folder that does not exist makes the listing fail with the OS error.
  EXPECT_EQ(list_session_chunks(dir / "missing", ID).error().display(),
            "Unknown error: No such file or directory (os error 2)");
}

// Deletion removes this session's file and any name that starts with its chunk prefix, even a name
// like "_odd" that does not parse.
TEST_F(SessionFolderTest, DeleteRemovesOnlyThisSessionsFiles) {
  touch(dir / fmt::format("chunk_{}_1.bin", ID));
  touch(dir / fmt::format("chunk_{}_odd", ID));
  touch(dir / session_file_name(ID));
  touch(dir / session_temp_file_name(ID));
  touch(dir / "chunk_other_1.bin");
  touch(dir / "session_other.json");
  touch(dir / "recording_1.ogg");
  ASSERT_TRUE(delete_session_files(dir.path(), ID).ok());
  std::set<std::string> left;
  for (auto& e : fs::directory_iterator(dir.path())) left.insert(e.path().filename());
  // The temporary session file survives, as do files that belong to other sessions or are finished
  // recordings.
  EXPECT_EQ(left, (std::set<std::string>{session_temp_file_name(ID), "chunk_other_1.bin",
                                         "session_other.json", "recording_1.ogg"}));
  // A second delete finds nothing left and still succeeds.
  EXPECT_TRUE(delete_session_files(dir.path(), ID).ok());  // nothing left to match
  auto missing = delete_session_files(dir / "missing", ID);
  // A missing folder makes deletion fail, and the error says which step could not read the folder.
  EXPECT_EQ(missing.error().display(),
            "Recording error: read recordings dir for cleanup: No such file or directory (os error 2)");
}

// The file is compact JSON with its keys in alphabetical order, and a missing project is written
// as null.
TEST_F(SessionFolderTest, SessionFileRoundTripAndForm) {
  ASSERT_TRUE(write_session_file(dir.path(), ID, std::nullopt, 0, 1700000000).ok());
  auto text = read_whole_file(dir / session_file_name(ID));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            fmt::format(R"({{"duration":0,"projectId":null,"savedAt":1700000000,"sessionId":"{}"}})", ID));
  ASSERT_TRUE(write_session_file(dir.path(), ID, std::string("p1"), 42, 5).ok());
  auto parsed = parse_session_file(*read_whole_file(dir / session_file_name(ID)));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->file.project_id, "p1");
  EXPECT_EQ(parsed->file.duration, 42u);
  // No temporary file is left after the write.
  EXPECT_FALSE(fs::exists(dir / session_temp_file_name(ID)));
  // A missing folder is made anew; one that cannot be made is the error.
  EXPECT_TRUE(write_session_file(dir / "made" / "anew", ID, std::nullopt, 0, 0).ok());
  EXPECT_TRUE(fs::exists(dir / "made" / "anew" / session_file_name(ID)));
  touch(dir / "a-file");
  // The parent of the target is a regular file, so the write fails with ENOTDIR.
  EXPECT_EQ(write_session_file(dir / "a-file" / "recordings", ID, std::nullopt, 0, 0).error().display(),
            "Recording error: Not a directory (os error 20)");
}

// Input that is not a JSON object is rejected. Within an object, fields of the wrong type fall
// back to 0 or to no value instead of failing.
TEST(SessionFileReaderTest, IsLenient) {
  struct Case {
    const char* name;
    const char* text;
    bool parsed;
    bool has_id;
    std::int64_t saved_at;
    std::uint32_t duration;
    std::optional<std::string> project;
  } cases[] = {
      {"full", R"({"duration":5,"projectId":"p","savedAt":7,"sessionId":"s"})", true, true, 7, 5, "p"},
      {"not json", "{", false, false, 0, 0, {}},
      {"empty object", "{}", false, false, 0, 0, {}},
      {"array", "[1]", false, false, 0, 0, {}},
      {"id not a string", R"({"sessionId":3})", true, false, 0, 0, {}},
      {"odd types", R"({"duration":-1,"projectId":5,"savedAt":"x","sessionId":"s"})", true, true, 0, 0, {}},
      {"savedAt beyond i64", R"({"savedAt":9223372036854775808,"sessionId":"s"})", true, true, 0, 0, {}},
      {"negative savedAt", R"({"savedAt":-3,"sessionId":"s"})", true, true, -3, 0, {}},
      {"duration low 32 bits", R"({"duration":4294967297,"sessionId":"s"})", true, true, 0, 1, {}},
      {"float duration", R"({"duration":1.5,"sessionId":"s"})", true, true, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = parse_session_file(c.text);
    ASSERT_EQ(p.has_value(), c.parsed);
    if (!p) continue;
    EXPECT_EQ(p->has_session_id, c.has_id);
    EXPECT_EQ(p->file.saved_at, c.saved_at);
    EXPECT_EQ(p->file.duration, c.duration);
    EXPECT_EQ(p->file.project_id, c.project);
  }
}

// Whatever lies under the temporary session name (a planted link to a file
// outside the folder, a link to nowhere, a left-over file) is replaced, never
// written through.
TEST_F(SessionFolderTest, SessionFileIsNeverWrittenThroughWhatLiesAtItsTemporaryName) {
  const fs::path folder = dir / "recordings";
  fs::create_directories(folder);
  const fs::path outside = dir / "outside.txt";
  const fs::path temp = folder / session_temp_file_name(ID);
  struct Case {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"link to a file outside", [&] { fs::create_symlink(outside, temp); }},
      {"link to a missing file outside", [&] { fs::create_symlink(dir / "new.txt", temp); }},
      {"left-over temporary file", [&] { touch(temp, "old"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The outside file is rewritten in each case, so every case checks against the same starting
    // content.
    touch(outside, "keep me");
    c.plant();
    // After each write, the temporary name is gone again, which leaves it free for the next case
    // to plant.
    ASSERT_TRUE(write_session_file(folder, ID, std::nullopt, 3, 9).ok());
    EXPECT_EQ(*read_whole_file(outside), "keep me");
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    // The final name ends up as a regular file, not as the link that was planted.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / session_file_name(ID))));
    EXPECT_EQ(parse_session_file(*read_whole_file(folder / session_file_name(ID)))->file.duration, 3u);
  }
}

// A chunk file is created only when its name is free. A second write to the same name fails and
// reports that the file exists.
TEST_F(SessionFolderTest, ChunkFilesAreNeverReplaced) {
  const float samples[] = {0.5f, -0.5f};
  auto path = dir / chunk_file_name(ID, 1);
  ASSERT_TRUE(write_chunk_file(path, samples).ok());
  bool exists = false;
  EXPECT_FALSE(write_chunk_file(path, samples, &exists).ok());
  EXPECT_TRUE(exists);
  // The file still holds only the first write's two 4-byte floats: 8 bytes.
  EXPECT_EQ(fs::file_size(path), 8u);
}

}  // namespace
}  // namespace quorvel::audio
