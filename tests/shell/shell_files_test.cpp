// The shell's files: window state, deep-link entries, the single-instance folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/shell/deep_link_registration.h"
#include "platform/shell/single_instance.h"
#include "platform/shell/window_state.h"
#include "support/temp_dir.h"

namespace quorvel::shell {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(WindowStateFile, RoundTripKeepsOtherWindowsAndRefusesBadRecords) {
  testing::TempDir dir;
  const auto file = dir / kWindowStateFile;
  EXPECT_TRUE(load_window_states(file).empty());

  WindowState main{1000, 700, 100, 120, 100, 120, false, true, true, false};
  WindowState other{480, 720, 5, 6, 5, 6, true, true, false, true};
  ASSERT_TRUE(save_window_states(file, {{"main", main}, {"oauth", other}}).ok());
  const auto loaded = load_window_states(file);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(window_state_to_json(loaded.at("main")), window_state_to_json(main));
  EXPECT_EQ(window_state_to_json(loaded.at("oauth")), window_state_to_json(other));
  EXPECT_FALSE(fs::exists(dir / ".window-state.json.tmp"));

  const Json saved = Json::parse(read_file(file));
  EXPECT_EQ(saved["main"].dump(),
            R"({"width":1000,"height":700,"x":100,"y":120,"prev_x":100,"prev_y":120,"maximized":false,"visible":true,"decorated":true,"fullscreen":false})");

  write_file(file, R"({"main":{"width":"wide"},"oauth":)" + window_state_to_json(other).dump() + "}");
  const auto partial = load_window_states(file);
  EXPECT_EQ(partial.count("main"), 0u);
  EXPECT_EQ(partial.count("oauth"), 1u);

  write_file(file, "not json");
  EXPECT_TRUE(load_window_states(file).empty());
  Json zero = window_state_to_json(main);
  zero["width"] = 0;
  EXPECT_FALSE(window_state_from_json(zero).has_value());
  EXPECT_EQ(kWindowStateFlags, kStateSize | kStatePosition | kStateMaximized | kStateDecorations | kStateFullscreen);
}

class DeepLinkRegistration : public ::testing::Test {
 protected:
  DeepLinkTarget target(const fs::path& exe) {
    return DeepLinkTarget{exe, dir_ / "data", dir_ / "config", {dir_ / "usr", dir_ / "home/.local"}};
  }
  testing::TempDir dir_;
};

TEST_F(DeepLinkRegistration, RefusedOutsideAnInstalledLocation) {
  auto s = register_deep_link_schemes(target(dir_ / "build/ci/quorvel"), {"quorvel"});
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("not an installed location"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  EXPECT_FALSE(fs::exists(dir_ / "config"));
  // A sibling folder whose name only starts like a root is not inside it.
  EXPECT_FALSE(register_deep_link_schemes(target(dir_ / "usrlocal/bin/quorvel"), {"quorvel"}).ok());
}

TEST_F(DeepLinkRegistration, WritesTheEntryAndKeepsOtherDefaults) {
  write_file(dir_ / "config/mimeapps.list",
             "[Added Associations]\ntext/plain=editor.desktop\n\n[Default Applications]\n"
             "x-scheme-handler/quorvel=old.desktop\nx-scheme-handler/https=browser.desktop\n");
  ASSERT_TRUE(register_deep_link_schemes(target(dir_ / "usr/bin/quorvel app"), {"quorvel"}).ok());
  const std::string entry = read_file(dir_ / "data/applications/quorvel-handler.desktop");
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/quorvel;\n"), std::string::npos);
  EXPECT_NE(entry.find("Exec=\"" + (dir_ / "usr/bin/quorvel app").string() + "\" %u\n"), std::string::npos);
  const std::string mime = read_file(dir_ / "config/mimeapps.list");
  EXPECT_NE(mime.find("text/plain=editor.desktop"), std::string::npos);
  EXPECT_NE(mime.find("x-scheme-handler/https=browser.desktop"), std::string::npos);
  EXPECT_NE(mime.find("x-scheme-handler/quorvel=quorvel-handler.desktop"), std::string::npos);
  EXPECT_EQ(mime.find("old.desktop"), std::string::npos);
  // A second registration changes nothing further.
  ASSERT_TRUE(register_deep_link_schemes(target(dir_ / "usr/bin/quorvel app"), {"quorvel"}).ok());
  EXPECT_EQ(read_file(dir_ / "config/mimeapps.list"), mime);
}

TEST(DesktopExec, QuotesAndEscapes) {
  EXPECT_EQ(desktop_exec_line("/usr/bin/quorvel"), "\"/usr/bin/quorvel\" %u");
  EXPECT_EQ(desktop_exec_line("/opt/a$b/100%/q\"x"), "\"/opt/a\\\\$b/100%%/q\\\\\"x\" %u");
}

class SingleInstanceDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) saved_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  testing::TempDir dir_;
  std::optional<std::string> saved_;
};

TEST_F(SingleInstanceDir, CreatedPrivateAndRefusedWhenOpenOrALink) {
  auto made = single_instance_dir();
  ASSERT_TRUE(made.ok()) << made.error();
  struct stat st {};
  ASSERT_EQ(lstat(made->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  chmod(made->c_str(), 0755);
  auto open = single_instance_dir();
  ASSERT_FALSE(open.ok());
  EXPECT_NE(open.error().find("open to other users"), std::string::npos);

  fs::remove(*made);
  fs::create_directory(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", *made);
  EXPECT_FALSE(single_instance_dir().ok());
}

}  // namespace
}  // namespace quorvel::shell
