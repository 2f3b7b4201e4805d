// The POSIX file system seam and the durable operations built on it: each
// operation against real files in a temporary folder, and every step of the
// multi-step operations failed once through the failing double.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/failing_file_system.h"
#include "support/temp_dir.h"

namespace quorvel::platform {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileSystem;
using testing::FileCall;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  quorvel::testing::TempDir dir_;
  FileSystem& files_ = posix_file_system();
};

TEST_F(PosixFileSystemTest, WriteNewCreatesAndNeverReplaces) {
  const fs::path path = dir_ / "chunk.bin";
  ASSERT_TRUE(files_.write_new(path, "first").ok());
  EXPECT_EQ(read(path), "first");

  auto again = files_.write_new(path, "second");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, std::errc::file_exists);
  EXPECT_FALSE(again.error().only_folder_sync);
  EXPECT_EQ(read(path), "first");

  // A link under the name is taken as well, and not written through.
  fs::create_symlink(dir_ / "target", dir_ / "link");
  EXPECT_EQ(files_.write_new(dir_ / "link", "x").error().code, std::errc::file_exists);
  EXPECT_FALSE(fs::exists(dir_ / "target"));

  EXPECT_EQ(files_.write_new(dir_ / "missing" / "a", "x").error().code, std::errc::no_such_file_or_directory);
}

TEST_F(PosixFileSystemTest, NewFileModes) {
  const mode_t old = ::umask(077);
  ASSERT_TRUE(files_.write_new(dir_ / "umasked", "x", {.mode = 0644}).ok());
  ASSERT_TRUE(files_.write_new(dir_ / "exact", "x", {.mode = 0640, .exact_mode = true}).ok());
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "umasked").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir_ / "exact").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PosixFileSystemTest, ReplaceAtomicallyReplacesAndClearsLeftovers) {
  const fs::path target = dir_ / "session.json";
  const fs::path temp = dir_ / ".session.json.tmp";
  put(target, "old");
  ASSERT_TRUE(files_.replace_atomically(temp, target, "new").ok());
  EXPECT_EQ(read(target), "new");
  EXPECT_FALSE(fs::exists(temp));

  // A left-over temporary file and a link planted as the temporary name.
  put(temp, "stale leftover, longer than the new text");
  ASSERT_TRUE(files_.replace_atomically(temp, target, "newer").ok());
  EXPECT_EQ(read(target), "newer");
  put(dir_ / "victim", "keep");
  fs::create_symlink(dir_ / "victim", temp);
  ASSERT_TRUE(files_.replace_atomically(temp, target, "newest").ok());
  EXPECT_EQ(read(target), "newest");
  EXPECT_EQ(read(dir_ / "victim"), "keep");

  // A folder in the temporary name's place: the removal's error.
  fs::create_directory(temp);
  EXPECT_EQ(files_.replace_atomically(temp, target, "x").error().code, std::errc::is_a_directory);
  EXPECT_EQ(read(target), "newest");
}

// Every step of replace_atomically failed once: before the rename the old file
// stays whole and no temporary file is left; a failed folder sync comes after
// the new file is in place.
TEST_F(PosixFileSystemTest, ReplaceKeepsTheOldFileWhenAStepFails) {
  struct Case {
    FileCall call;
    int nth;
    bool replaced;
  };
  const Case cases[] = {
      {FileCall::create_new, 1, false}, {FileCall::append, 1, false}, {FileCall::sync, 1, false},
      {FileCall::close, 1, false},      {FileCall::rename, 1, false}, {FileCall::sync_folder, 1, true},
  };
  const fs::path target = dir_ / "minutes.md";
  const fs::path temp = dir_ / ".minutes.md.tmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    put(target, "old");
    FailingFileSystem failing;
    failing.fail(c.call, c.nth, std::errc::no_space_on_device);
    auto st = failing.replace_atomically(temp, target, "new");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, std::errc::no_space_on_device);
    EXPECT_EQ(st.error().only_folder_sync, c.replaced);
    EXPECT_EQ(read(target), c.replaced ? "new" : "old");
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"minutes.md"});
  }
}

TEST_F(PosixFileSystemTest, WriteNewRemovesThePartialFileWhenAStepFails) {
  struct Case {
    FileCall call;
    bool kept;
  };
  const Case cases[] = {{FileCall::create_new, false},
                        {FileCall::append, false},
                        {FileCall::sync, false},
                        {FileCall::close, false},
                        {FileCall::sync_folder, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    const fs::path path = dir_ / "chunk.bin";
    fs::remove(path);
    FailingFileSystem failing;
    failing.fail(c.call, 1, std::errc::io_error);
    auto st = failing.write_new(path, "data");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, std::errc::io_error);
    EXPECT_EQ(st.error().only_folder_sync, c.kept);
    EXPECT_EQ(fs::exists(path), c.kept);
  }
}

TEST_F(PosixFileSystemTest, PublishRefusesToReplaceAnExistingFile) {
  struct Case {
    const char* name;
    std::error_code link_error;        // none: real hard links
    std::error_code no_replace_error;  // none: the real renameat2
  };
  const std::error_code none;
  const auto e = [](int code) { return std::error_code(code, std::generic_category()); };
  const Case cases[] = {
      {"hard link", none, none},
      {"no hard links: rename without replacing", e(EPERM), none},
      {"neither: check, then rename", e(EOPNOTSUPP), e(EINVAL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "f");
    fs::create_directory(dir_ / "f");
    const fs::path temp = dir_ / "f" / ".recording.partial";
    const fs::path taken = dir_ / "f" / "recording_1.ogg";
    const fs::path free = dir_ / "f" / "recording_2.ogg";
    put(taken, "theirs");
    FailingFileSystem failing;
    if (c.link_error) {
      failing.fail(FileCall::hard_link, 1, c.link_error);
      failing.fail(FileCall::hard_link, 2, c.link_error);
    }
    if (c.no_replace_error) {
      failing.fail(FileCall::rename_no_replace, 1, c.no_replace_error);
      failing.fail(FileCall::rename_no_replace, 2, c.no_replace_error);
    }
    put(temp, "ours");
    auto refused = failing.publish_without_replacing(temp, taken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), std::errc::file_exists);
    EXPECT_EQ(read(taken), "theirs");
    EXPECT_EQ(read(temp), "ours");

    auto published = failing.publish_without_replacing(temp, free);
    ASSERT_TRUE(published);
    EXPECT_FALSE(published->source_left);
    EXPECT_EQ(read(free), "ours");
    EXPECT_FALSE(fs::exists(temp));
  }
}

TEST_F(PosixFileSystemTest, PublishReportsRealErrors) {
  // A link error that is no "no hard links here" ends the publish.
  FailingFileSystem failing;
  put(dir_ / "a", "a");
  failing.fail(FileCall::hard_link, 1, std::errc::no_space_on_device);
  EXPECT_EQ(failing.publish_without_replacing(dir_ / "a", dir_ / "b").error(), std::errc::no_space_on_device);
  EXPECT_EQ(failing.calls(FileCall::rename_no_replace), 0);
  // A source that is gone.
  EXPECT_EQ(files_.publish_without_replacing(dir_ / "gone", dir_ / "b").error(),
            std::errc::no_such_file_or_directory);
  // Linked, but the old name stays: said so, the new name exists.
  failing.fail(FileCall::remove, 1, std::errc::permission_denied);
  auto kept = failing.publish_without_replacing(dir_ / "a", dir_ / "b");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->source_left, std::errc::permission_denied);
  EXPECT_EQ(read(dir_ / "b"), "a");
  EXPECT_TRUE(fs::exists(dir_ / "a"));
}

TEST_F(PosixFileSystemTest, MoveIntoPlaceAndAppend) {
  const fs::path partial = dir_ / "model.partial";
  {
    auto file = files_.open_for_append(partial, false);
    ASSERT_TRUE(file);
    EXPECT_FALSE((*file)->append("abc"));
    EXPECT_FALSE((*file)->close());
  }
  {
    auto file = files_.open_for_append(partial, false);
    ASSERT_TRUE(file);
    EXPECT_FALSE((*file)->append("def"));
    EXPECT_FALSE((*file)->sync());
  }  // closed when dropped
  EXPECT_EQ(read(partial), "abcdef");
  {
    auto file = files_.open_for_append(partial, true);
    ASSERT_TRUE(file);
    EXPECT_FALSE((*file)->append("xy"));
  }
  EXPECT_EQ(read(partial), "xy");

  put(dir_ / "model.bin", "old");
  ASSERT_TRUE(files_.move_into_place(partial, dir_ / "model.bin").ok());
  EXPECT_EQ(read(dir_ / "model.bin"), "xy");
  EXPECT_EQ(files_.move_into_place(partial, dir_ / "model.bin").error().code,
            std::errc::no_such_file_or_directory);
}

TEST_F(PosixFileSystemTest, FolderOperations) {
  put(dir_ / "b", "");
  put(dir_ / "a", "");
  fs::create_directory(dir_ / "sub");
  auto listed = files_.list_folder(dir_.path());
  ASSERT_TRUE(listed);
  std::vector<std::string> names;
  for (const auto& p : *listed) {
    EXPECT_EQ(p.parent_path(), dir_.path());
    names.push_back(p.filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "sub"}));
  EXPECT_EQ(files_.list_folder(dir_ / "missing").error(), std::errc::no_such_file_or_directory);

  EXPECT_FALSE(files_.sync_folder(dir_.path()));
  EXPECT_EQ(files_.sync_folder(dir_ / "missing"), std::errc::no_such_file_or_directory);

  auto free = files_.free_space(dir_.path());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  EXPECT_EQ(files_.free_space(dir_ / "missing").error(), std::errc::no_such_file_or_directory);

  EXPECT_TRUE(files_.exists(dir_ / "a"));
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  EXPECT_TRUE(files_.exists(dir_ / "dangling"));
  EXPECT_FALSE(files_.exists(dir_ / "nowhere"));
  EXPECT_FALSE(files_.remove(dir_ / "a"));
  EXPECT_EQ(files_.remove(dir_ / "a"), std::errc::no_such_file_or_directory);
}

TEST_F(PosixFileSystemTest, LockedFilesAreSeenAsOwned) {
  const fs::path path = dir_ / ".recording.partial";
  {
    auto file = files_.create_new(path, {.lock = true});
    ASSERT_TRUE(file);
    EXPECT_TRUE(files_.is_locked(path));
  }
  EXPECT_FALSE(files_.is_locked(path));
  EXPECT_FALSE(files_.is_locked(dir_ / "missing"));
}

}  // namespace
}  // namespace quorvel::platform
