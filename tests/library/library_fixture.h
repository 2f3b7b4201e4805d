// A recordings folder and a real store on an upload_queue.db in a temp folder,
// a hand-driven clock, and an App whose shell records what the opener was
// asked to show. The bodies get the store as the dispatcher hands it to them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "base/clock.h"
#include "commands/library.h"
#include "library/recordings.h"
#include "platform/app.h"
#include "store/store.h"
#include "support/command_rows.h"
#include "support/temp_dir.h"

namespace quorvel::library::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The instant the manual clock starts at; rows written before a test advances the clock carry
// exactly this value, so tests compare stored times with it directly.
inline const WallTime kNow = std::chrono::sys_days{std::chrono::year{2025} / 3 / 4} + std::chrono::hours{12};

// A shell that does real work only in reveal_path. Each path it is asked to show is recorded,
// unless fail_with is set, in which case that text comes back as the error and nothing is
// recorded. Every other member does nothing and reports success, or returns null or empty.
class OpenerShell final : public Shell {
 public:
  // Paths passed to reveal_path in call order; calls that fail are not appended.
  std::vector<fs::path> revealed;
  std::optional<std::string> fail_with;

  std::shared_ptr<Window> window(std::string_view) override { return nullptr; }
  Status<> emit(std::string_view, const Json&) override { return {}; }
  Status<> set_app_menu(const MenuSpec&) override { return {}; }
  Status<> set_tray(const TraySpec&) override { return {}; }
  Status<> register_deep_link_schemes(const std::vector<std::string>&) override { return {}; }
  Status<> open_url(const std::string&) override { return {}; }
  Status<> reveal_path(const fs::path& path) override {
    if (fail_with) return Err(*fail_with);
    revealed.push_back(path);
    return {};
  }
  std::optional<fs::path> app_data_dir() override { return std::nullopt; }
  void exit(int) override {}
  void restart() override {}
  Status<> open_auth_window(const std::string&) override { return {}; }
  void close_auth_window() override {}
};

// The downloads folder is whatever d holds, and resetting d makes downloads() report none.
// profile() always reports none.
class FixedFolders final : public KnownFolders {
 public:
  std::optional<fs::path> d;
  std::optional<fs::path> downloads() const override { return d; }
  std::optional<fs::path> profile() const override { return std::nullopt; }
};

class LibraryTest : public ::testing::Test {
 protected:
  // The environment is set before the store and the recordings folder are opened, so nothing below
  // reads it before it changes. The store and the command bodies get the same clock object, so
  // advancing clock_ moves both.
  void SetUp() override {
    ::setenv("APPDATA", (dir_ / "appdata").c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    clock_ = std::make_shared<ManualWallClock>(kNow);
    auto db = store::open_upload_db(dir_ / "data" / "upload_queue.db", clock_);
    ASSERT_TRUE(db.ok()) << db.error().display();
    db_ = *db;
    auto folder = ensure_recordings_folder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    folder_ = *folder;
    folders_ = std::make_shared<FixedFolders>();
    folders_->d = dir_ / "Downloads";
    // The commands are built from the same clock and folders objects the test holds, so a later
    // change to folders_->d or clock_ reaches the bodies.
    bodies_ = quorvel::testing::bodies_by_name(commands::library_commands({clock_, folders_}));
  }

  // Writes the given bytes to a file directly in the recordings folder, truncating any file of
  // that name, and returns its path; the default content is only a non-empty placeholder.
  fs::path rec(const std::string& name, std::string_view content = "OggS-audio") const {
    const fs::path p = folder_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Sets both access and modification times to t. The count is split into seconds and the
  // nanosecond remainder; for example 1'500'000'000 gives {1, 500'000'000}. The ASSERT returns
  // only from this helper.
  static void set_mtime(const fs::path& p, WallTime t) {
    const auto ns = t.time_since_epoch().count();
    timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  }

  // Builds the arguments as the dispatcher would, for this App and store, sets each named value
  // and calls the body registered under that name; a name with no body throws from map::at.
  commands::Outcome run(const std::string& command, std::map<std::string, commands::ArgValue> values = {}) {
    // The bodies use only the store; no queue is built here.
    commands::CommandArgs args(command, &app_, nullptr, db_);
    for (auto& [k, v] : values) args.set(k, v);
    return bodies_.at(command)(args);
  }
  // An error outcome carries its message as a JSON string. Any other kind gives the literal "<no
  // error>", so a success can be checked against that text.
  static std::string error_of(const commands::Outcome& o) {
    return o.kind == commands::Outcome::Kind::Error ? o.json.get<std::string>() : "<no error>";
  }

  // Declared first, so it is destroyed after the store and every other member.
  quorvel::testing::TempDir dir_;
  std::shared_ptr<ManualWallClock> clock_;
  std::shared_ptr<store::Store> db_;
  std::shared_ptr<FixedFolders> folders_;
  fs::path folder_;
  OpenerShell shell_;
  Runtime runtime_{1, 1};
  NullCrashReporter crash_;
  // Built from shell_, runtime_ and crash_, which are declared above it and so are constructed
  // first; moving it above them would hand App objects not yet built.
  App app_{shell_, runtime_, crash_};
  std::map<std::string, commands::CommandBody> bodies_;
};

}  // namespace quorvel::library::testing
