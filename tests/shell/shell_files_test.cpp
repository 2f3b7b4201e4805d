// The shell's files: window state, deep-link entries, the single-instance folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/shell/deep_link_registration.h"
#include "platform/shell/instance_lock.h"
#include "platform/shell/single_instance.h"
#include "platform/shell/window_state.h"
#include "support/failing_file_system.h"
#include "support/temp_dir.h"

namespace quorvel::shell {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a missing file gives an empty string, because nothing is
// inserted into the stream.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates the parent folders first, so a test can seed config/ or dotfiles/ before they exist; the
// temporary stream is closed at the end of the statement, so the file is complete before the next
// read.
void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(WindowStateFile, RoundTripKeepsOtherWindowsAndRefusesBadRecords) {
  testing::TempDir dir;
  const auto file = dir / kWindowStateFile;
  // A missing state file loads as an empty map rather than as an error.
  EXPECT_TRUE(load_window_states(file).empty());

  // The fields run in the order the saved JSON shows: width, height, x, y, prev_x, prev_y,
  // maximized, visible, decorated, fullscreen.
  WindowState main{1000, 700, 100, 120, 100, 120, false, true, true, false};
  WindowState other{480, 720, 5, 6, 5, 6, true, true, false, true};
  // Both windows go out in one save, so loading must return both records side by side.
  ASSERT_TRUE(save_window_states(file, {{"main", main}, {"oauth", other}}).ok());
  const auto loaded = load_window_states(file);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(window_state_to_json(loaded.at("main")), window_state_to_json(main));
  EXPECT_EQ(window_state_to_json(loaded.at("oauth")), window_state_to_json(other));
  // The save writes a ".tmp" sibling and renames it, and that sibling must be gone after a
  // successful save.
  EXPECT_FALSE(fs::exists(dir / ".window-state.json.tmp"));

  // Comparing the exact dump pins the field names and their order as they are written to disk.
  const Json saved = Json::parse(read_file(file));
  EXPECT_EQ(
      saved["main"].dump(),
      R"({"width":1000,"height":700,"x":100,"y":120,"prev_x":100,"prev_y":120,"maximized":false,"visible":true,"decorated":true,"fullscreen":false})");

  // The record for main has a text width and is dropped on its own; the valid oauth record beside
  // it still loads.
  write_file(file, R"({"main":{"width":"wide"},"oauth":)" + window_state_to_json(other).dump() + "}");
  const auto partial = load_window_states(file);
  EXPECT_EQ(partial.count("main"), 0u);
  EXPECT_EQ(partial.count("oauth"), 1u);

  // An unparseable file also loads as an empty map, not as an error.
  write_file(file, "not json");
  EXPECT_TRUE(load_window_states(file).empty());
  // A zero width makes the record invalid, just as a wrong type does.
  Json zero = window_state_to_json(main);
  zero["width"] = 0;
  EXPECT_FALSE(window_state_from_json(zero).has_value());
  // The flag set is pinned to exactly these five bits.
  EXPECT_EQ(kWindowStateFlags,
            kStateSize | kStatePosition | kStateMaximized | kStateDecorations | kStateFullscreen);
}

class DeepLinkRegistration : public ::testing::Test {
 protected:
  // The executable path varies per test; the data folder receives the .desktop entry, the config
  // folder holds mimeapps.list, and usr and home/.local are the roots the executable has to lie
  // under.
  DeepLinkTarget target(const fs::path& exe) {
    return DeepLinkTarget{exe, dir_ / "data", dir_ / "config", {dir_ / "usr", dir_ / "home/.local"}};
  }
  testing::TempDir dir_;
};

TEST_F(DeepLinkRegistration, RefusedOutsideAnInstalledLocation) {
  // build/ci lies under neither root, so registration is refused before any folder is created.
  auto s = register_deep_link_schemes(target(dir_ / "build/ci/quorvel"), {"quorvel"});
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("not an installed location"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  EXPECT_FALSE(fs::exists(dir_ / "config"));
  // A sibling folder whose name only starts like a root is not inside it.
  EXPECT_FALSE(register_deep_link_schemes(target(dir_ / "usrlocal/bin/quorvel"), {"quorvel"}).ok());
}

TEST_F(DeepLinkRegistration, WritesTheEntryAndKeepsOtherDefaults) {
  // Seeds an unrelated association, an existing quorvel default and an https default, so the test
  // can check that only the quorvel line changes.
  write_file(dir_ / "config/mimeapps.list",
             "[Added Associations]\ntext/plain=editor.desktop\n\n[Default Applications]\n"
             "x-scheme-handler/quorvel=old.desktop\nx-scheme-handler/https=browser.desktop\n");
  // The space in the path checks that the Exec line quotes the executable.
  ASSERT_TRUE(register_deep_link_schemes(target(dir_ / "usr/bin/quorvel app"), {"quorvel"}).ok());
  const std::string entry = read_file(dir_ / "data/applications/quorvel-handler.desktop");
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/quorvel;\n"), std::string::npos);
  EXPECT_NE(entry.find("Exec=\"" + (dir_ / "usr/bin/quorvel app").string() + "\" %u\n"), std::string::npos);
  const std::string mime = read_file(dir_ / "config/mimeapps.list");
  EXPECT_NE(mime.find("text/plain=editor.desktop"), std::string::npos);
  EXPECT_NE(mime.find("x-scheme-handler/https=browser.desktop"), std::string::npos);
  EXPECT_NE(mime.find("x-scheme-handler/quorvel=quorvel-handler.desktop"), std::string::npos);
  // The previous quorvel handler is replaced rather than kept beside the new one.
  EXPECT_EQ(mime.find("old.desktop"), std::string::npos);
  // A second registration changes nothing further.
  ASSERT_TRUE(register_deep_link_schemes(target(dir_ / "usr/bin/quorvel app"), {"quorvel"}).ok());
  // A repeat registration leaves the file byte for byte unchanged.
  EXPECT_EQ(read_file(dir_ / "config/mimeapps.list"), mime);
}

// A symlinked mimeapps.list (dotfiles kept elsewhere) stays a link: the
// registration writes through to its target, relative or absolute, even
// across a chain of links.
TEST_F(DeepLinkRegistration, WritesThroughASymlinkedMimeappsList) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link (under config/) -> target as written
    const char* target;                                      // the real file under dir_
  };
  // The absolute link case needs the real temporary path, because the link target is stored as
  // written.
  const fs::path root = dir_.path();
  const std::vector<Case> cases = {
      {"relative link", {{"mimeapps.list", "../dotfiles/mimeapps.list"}}, "dotfiles/mimeapps.list"},
      {"absolute link", {{"mimeapps.list", (root / "dotfiles/abs.list").string()}}, "dotfiles/abs.list"},
      {"chain of links",
       {{"mimeapps.list", "second.list"}, {"second.list", "../dotfiles/chain.list"}},
       "dotfiles/chain.list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The config folder is wiped on each case, so links left by the previous case cannot be
    // followed.
    fs::remove_all(dir_ / "config");
    fs::create_directories(dir_ / "config");
    // The real file starts with only an https default, which must survive the registration.
    write_file(dir_ / c.target, "[Default Applications]\nx-scheme-handler/https=browser.desktop\n");
    // create_symlink stores the target text unchanged, so "../dotfiles/mimeapps.list" resolves
    // against config/ to dir_/dotfiles/mimeapps.list.
    for (const auto& [link, to] : c.links) fs::create_symlink(to, dir_ / "config" / link);

    ASSERT_TRUE(register_deep_link_schemes(target(dir_ / "usr/bin/quorvel"), {"quorvel"}).ok());
    // The entry point must still be a link after the write, not a regular file put in its place.
    EXPECT_TRUE(fs::is_symlink(dir_ / "config/mimeapps.list"));
    const std::string mime = read_file(dir_ / c.target);
    EXPECT_NE(mime.find("x-scheme-handler/https=browser.desktop"), std::string::npos);
    EXPECT_NE(mime.find("x-scheme-handler/quorvel=quorvel-handler.desktop"), std::string::npos);
    // Reading through the link gives the same bytes as the real file, so both names see the new
    // content.
    EXPECT_EQ(read_file(dir_ / "config/mimeapps.list"), mime);
  }
}

// Both writers replace their file durably through the file-system seam: a
// failure before the rename keeps the old file and leaves no temporary file;
// a failed folder sync still counts, the new file being complete.
TEST_F(DeepLinkRegistration, WritersKeepTheOldFileWhenAStepFails) {
  using testing::FileCall;
  struct Writer {
    const char* name;
    fs::path file;  // under dir_
    std::function<Status<>(platform::FileSystem&)> write;
  };
  // The same record as in the round-trip test; only the failing file call varies.
  const WindowState state{1000, 700, 100, 120, 100, 120, false, true, true, false};
  const std::vector<Writer> writers = {
      {"window state", dir_ / kWindowStateFile,
       [&](platform::FileSystem& files) {
         // Both writers take the injected file system, so one call of a chosen kind can be made to
         // fail.
         return save_window_states(dir_ / kWindowStateFile, {{"main", state}}, files);
       }},
      {"mimeapps.list", dir_ / "config/mimeapps.list",
       [&](platform::FileSystem& files) {
         return register_deep_link_schemes(target(dir_ / "usr/bin/quorvel"), {"quorvel"}, files);
       }},
  };
  struct Step {
    FileCall call;
    int nth;            // for the mimeapps.list: its write is the second of each kind
    const char* error;  // empty: the write counts as done
  };
  // Failing create_new, sync or rename ends with an error with the listed prefix; failing
  // sync_folder still counts as written.
  const std::vector<Step> steps = {
      {FileCall::create_new, 1, "cannot write "},
      {FileCall::sync, 1, "cannot write "},
      {FileCall::rename, 1, "cannot replace "},
      {FileCall::sync_folder, 1, ""},
  };
  for (const Writer& w : writers) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(w.name) + " failing call " + std::to_string(static_cast<int>(step.call)));
      // Each step starts from a file holding "old", so a failed write can be told apart from a
      // completed one.
      write_file(w.file, "old");
      testing::FailingFileSystem files;
      // For example, step nth 1 becomes 2 for mimeapps.list, so the injected failure hits its
      // write rather than the registration's first write of that kind.
      const int nth = w.file.filename() == "mimeapps.list" ? step.nth + 1 : step.nth;
      files.fail(step.call, nth, std::errc::io_error);
      const Status<> written = w.write(files);
      // The same ".tmp" sibling name as in the round-trip test.
      const fs::path tmp = w.file.parent_path() / (w.file.filename().string() + ".tmp");
      // No temporary file may remain, whether the write failed or succeeded.
      EXPECT_FALSE(fs::exists(tmp));
      if (std::string(step.error).empty()) {
        EXPECT_TRUE(written.ok());
        // After a failed folder sync, the renamed new file is already in place.
        EXPECT_NE(read_file(w.file), "old");
      } else {
        ASSERT_FALSE(written.ok());
        // rfind with position 0 is a starts-with check on the error text.
        EXPECT_EQ(written.error().rfind(step.error, 0), 0u) << written.error();
        EXPECT_EQ(read_file(w.file), "old");
      }
    }
  }
}

TEST(DesktopExec, QuotesAndEscapes) {
  EXPECT_EQ(desktop_exec_line("/usr/bin/quorvel"), "\"/usr/bin/quorvel\" %u");
  // In the quoted path, "$" and the double quote each get two backslashes in front, "%" is doubled
  // to "%%", and " %u" follows the closing quote.
  EXPECT_EQ(desktop_exec_line("/opt/a$b/100%/q\"x"), "\"/opt/a\\\\$b/100%%/q\\\\\"x\" %u");
}

class SingleInstanceDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied before setenv, because the pointer from getenv may not survive the
    // change.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) saved_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  testing::TempDir dir_;
  // nullopt means the variable was unset before the test, so TearDown unsets it again instead of
  // setting it.
  std::optional<std::string> saved_;
};

TEST_F(SingleInstanceDir, CreatedPrivateAndRefusedWhenOpenOrALink) {
  auto made = single_instance_dir();
  ASSERT_TRUE(made.ok()) << made.error();
  // lstat examines the path itself, so a link would not report its target's mode.
  struct stat st {};
  ASSERT_EQ(lstat(made->c_str(), &st), 0);
  // The folder is created with owner-only access, 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Read and search rights for group and others must make the next call refuse the folder.
  chmod(made->c_str(), 0755);
  auto open = single_instance_dir();
  ASSERT_FALSE(open.ok());
  EXPECT_NE(open.error().find("open to other users"), std::string::npos);

  // The folder was left empty, so remove succeeds and a directory link can take its place.
  fs::remove(*made);
  fs::create_directory(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", *made);
  // A link is refused even though its target is an ordinary folder.
  EXPECT_FALSE(single_instance_dir().ok());
}

// Many processes released at the same moment all try the lock: in every
// round exactly one holds it, and it is free again once that process ended.
TEST(InstanceLock, ExactlyOneOfManySimultaneousStartsHoldsIt) {
  testing::TempDir dir;
  const fs::path file = dir / "quorvel.lock";
  // Eight processes race in each of 25 rounds.
  constexpr int kStarts = 8;
  constexpr int kRounds = 25;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // The go pipe releases the children, results carries one byte per child, and hold keeps every
    // child alive until the parent has counted.
    int go[2], results[2], hold[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(hold), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(go[1]);
        close(results[0]);
        // Each child must close its copy of the hold write end, or the hold read below would never
        // see end of file.
        close(hold[1]);
        char c;
        // Blocks until the parent writes; each byte releases one child.
        if (read(go[0], &c, 1) != 1) _exit(2);
        InstanceLock lock;
        auto acquired = lock.try_acquire(file);
        // E means the attempt failed, P means it holds the lock, F means it was refused.
        c = !acquired ? 'E' : (*acquired ? 'P' : 'F');
        if (write(results[1], &c, 1) != 1) _exit(2);
        // Returns only at end of file, which comes once the parent and every child have closed the
        // hold write end.
        while (read(hold[0], &c, 1) > 0) {
        }  // hold the lock until the parent has counted
        // _exit leaves the forked test process without running exit handlers or test teardown.
        _exit(0);
      }
      children.push_back(pid);
    }
    close(go[0]);
    // The parent drops its results write end, so the read loop sees end of file if children die
    // without writing.
    close(results[1]);
    close(hold[0]);
    const std::string start(kStarts, 'g');
    // All eight bytes go in one write, so the children wake together and race.
    ASSERT_EQ(write(go[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
    std::string seen;
    char c;
    while (seen.size() < kStarts && read(results[0], &c, 1) == 1) seen += c;
    // Closing hold after counting keeps the winner holding the lock while the others try.
    close(hold[1]);
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    close(go[1]);
    close(results[0]);
    // With eight starts, that means one P, seven F and no E in the round.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 'P'), 1) << seen;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 'F'), kStarts - 1) << seen;
  }
  // Every child has exited, so the lock file must be free again.
  InstanceLock after;
  auto acquired = after.try_acquire(file);
  ASSERT_TRUE(acquired.ok()) << acquired.error();
  EXPECT_TRUE(*acquired);
  // Held here: another descriptor (as another process would) is refused until release().
  InstanceLock other;
  // A second lock in the same process is refused, so the lock is bound to the descriptor, not to
  // the process.
  EXPECT_FALSE(*other.try_acquire(file));
  after.release();
  // Once released, the other descriptor gets it.
  EXPECT_TRUE(*other.try_acquire(file));
}

TEST(InstanceLock, RefusesALinkInPlaceOfTheLockFile) {
  testing::TempDir dir;
  // The link target exists, so refusal comes from the link, not from a missing file.
  std::ofstream(dir / "elsewhere") << "";
  fs::create_symlink(dir / "elsewhere", dir / "quorvel.lock");
  InstanceLock lock;
  EXPECT_FALSE(lock.try_acquire(dir / "quorvel.lock").ok());
  // A refused attempt leaves the lock not held.
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace quorvel::shell
