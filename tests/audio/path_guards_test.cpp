// Path guards over a real recordings folder with links and sibling folders.
#include "audio/path_guards.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace quorvel::audio {
namespace {
namespace fs = std::filesystem;

// Builds, under a temporary root, a recordings folder holding a sub-folder, files of several
// extensions, a name that is only an extension, and a link inside that points outside, next to a
// sibling folder and a file outside.
class PathGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("APPDATA", root.path().c_str(), 1);
    // The guards find their folder through APPDATA; this path must match the one they derive from
    // it.
    folder = root / "Quorvel" / "recordings";
    fs::create_directories(folder / "sub");
    // recordings-evil shares the string prefix of recordings, so a check by characters rather than
    // by whole path components would take its file as inside.
    fs::create_directories(root / "Quorvel" / "recordings-evil");
    for (auto p : {folder / "a.ogg", folder / "b.OGG", folder / "c.bin", folder / "s.json",
                   root / "Quorvel" / "recordings-evil" / "x.ogg", root / "outside.ogg", folder / ".ogg"})
      std::ofstream(p) << "data";
    // link.ogg lies in the folder by name but resolves to the file outside it.
    fs::create_symlink(root / "outside.ogg", folder / "link.ogg");
    // Taken after the files exist, since fs::canonical fails on a missing path; every comparison
    // below uses this resolved form.
    canonical = fs::canonical(folder);
  }
  // APPDATA is unset so later tests in the same process do not see the temporary root.
  void TearDown() override { ::unsetenv("APPDATA"); }
  testing::TempDir root;
  fs::path folder, canonical;
};

TEST_F(PathGuardTest, ResolveAcceptsFilesInsideOnly) {
  struct Case {
    const char* name;
    fs::path path;
    const char* error_prefix;  // nullptr: accepted
  } cases[] = {
      {"plain file", folder / "a.ogg", nullptr},
      {"chunk file", folder / "c.bin", nullptr},
      {"dot-dot back inside", folder / "sub" / ".." / "a.ogg", nullptr},
      {"dot-dot outside", folder / ".." / ".." / "outside.ogg",
       "Access denied: path is outside the recordings directory"},
      {"link outside", folder / "link.ogg", "Access denied: path is outside the recordings directory"},
      {"sibling prefix", root / "Quorvel" / "recordings-evil" / "x.ogg",
       "Access denied: path is outside the recordings directory"},
      {"missing", folder / "nope.ogg",
       "Failed to read recording file: No such file or directory (os error 2)"},
      {"a folder", folder / "sub", "Failed to read recording file: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve_recording_path(c.path);
    if (!c.error_prefix) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_TRUE(path_starts_with(*r, canonical));
    } else {
      ASSERT_FALSE(r.ok());
      // rfind from position 0 can only match at the start, so this checks that the error begins
      // with the expected text.
      EXPECT_EQ(r.error().rfind(c.error_prefix, 0), 0u) << r.error();
    }
  }
}

// The folder itself counts as inside; once it is removed, even a path outside it fails with the
// folder error rather than with access denied.
TEST_F(PathGuardTest, FolderPassesEnsureInsideButUnavailableFolderIsReported) {
  EXPECT_TRUE(ensure_inside_recordings_dir(folder, canonical).ok());
  fs::remove_all(folder);
  auto r = resolve_recording_path(root / "outside.ogg");
  EXPECT_EQ(r.error(), "Recordings directory unavailable: No such file or directory (os error 2)");
}

// Deletion is allowed only for existing files inside the folder whose extension is ogg in any
// letter case; a bare .ogg name, the folder, a sub-folder, a missing file and an outside file are
// all refused.
TEST_F(PathGuardTest, OnlyRecordingExtensionsMayBeDeleted) {
  struct Case {
    const char* name;
    fs::path path;
    bool allowed;
  } cases[] = {
      {"ogg", canonical / "a.ogg", true},
      {"capital OGG", canonical / "b.OGG", true},
      {"bin", canonical / "c.bin", false},
      {"json", canonical / "s.json", false},
      {"folder itself", canonical, false},
      {"sub-folder", canonical / "sub", false},
      {"dot only", canonical / ".ogg", false},
      {"missing", canonical / "none.ogg", false},
      {"outside", fs::canonical(root / "outside.ogg"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_allowed_recording_file(c.path, canonical), c.allowed);
  }
}

}  // namespace
}  // namespace quorvel::audio
