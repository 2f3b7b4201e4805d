// Test doubles of the desktop shell: FakeShell (a ShellHost that records every
// emit, menu, tray, opened URL, revealed path, exit and restart, with windows
// that are FakeWindows and failures scripted per operation) and a recording
// ReplyHandle whose answers a test can wait for. All methods are thread-safe:
// asynchronous commands emit and reply from runtime threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/dispatcher.h"
#include "platform/shell_host.h"

namespace quorvel::testing {

// A native window as the core sees it: state flags and a log of the calls made.
// Fail an operation with fail("show", "reason"); names are the method names.
class FakeWindow : public Window {
 public:
  explicit FakeWindow(std::string label, bool visible = true) : label_(std::move(label)), visible_(visible) {}

  std::string label() const override { return label_; }
  Status<> show() override;
  Status<> hide() override;
  Status<> unminimize() override;
  Status<> set_focus() override;
  Result<bool> is_visible() override;
  Result<bool> is_fullscreen() override;
  Status<> set_fullscreen(bool fullscreen) override;
  Status<> close() override;

  void fail(const std::string& operation, std::string reason);
  void set_minimized(bool minimized);
  // Called by close(); the FakeShell routes it through the close hook.
  void on_close(std::function<void()> handler);

  std::vector<std::string> calls() const;  // e.g. {"is_visible", "show", "set_focus"}
  void clear_calls();
  bool visible() const;
  bool minimized() const;
  bool focused() const;
  bool fullscreen() const;

 private:
  Status<> record(const std::string& operation);

  mutable std::mutex mutex_;
  std::string label_;
  bool visible_;
  bool minimized_ = false;
  bool focused_ = false;
  bool fullscreen_ = false;
  std::map<std::string, std::string> failures_;
  std::vector<std::string> calls_;
  std::function<void()> on_close_;
};

struct EmittedEvent {
  std::string event;
  Json payload;
};

class FakeShell : public ShellHost {
 public:
  FakeShell();

  // ---- Shell ----
  std::shared_ptr<Window> window(std::string_view label) override;
  Status<> emit(std::string_view event, const Json& payload) override;
  Status<> set_app_menu(const MenuSpec& menu) override;
  Status<> set_tray(const TraySpec& tray) override;
  Status<> register_deep_link_schemes(const std::vector<std::string>& schemes) override;
  Status<> open_url(const std::string& url) override;
  Status<> reveal_path(const std::filesystem::path& path) override;
  std::optional<std::filesystem::path> app_data_dir() override;
  void exit(int code) override;
  void restart() override;
  Status<> open_auth_window(const std::string& url) override;
  void close_auth_window() override;

  // ---- ShellHost ----
  // Keeps the hooks, runs setup once; returns 1 when setup failed, else the
  // code of the last exit() (0 when none).
  int run(ShellHooks& hooks) override;

  // ---- Scripting ----
  // Adds (or replaces) a window; returns it for further scripting.
  std::shared_ptr<FakeWindow> add_window(const std::string& label, bool visible = true);
  void remove_window(const std::string& label);
  // A user's close request of that window, through the close hook; true when
  // the window closed (it is then removed), false when vetoed or missing.
  bool request_close(const std::string& label);
  // Makes an operation fail with `reason`: "emit", "set_app_menu", "set_tray"
  // (e.g. "no tray host"), "register_deep_link_schemes", "open_url",
  // "reveal_path", "open_auth_window".
  void fail(const std::string& operation, std::string reason);
  void set_app_data_dir(std::optional<std::filesystem::path> dir);
  ShellHooks* hooks() const { return hooks_; }

  // ---- Records ----
  std::vector<EmittedEvent> emitted() const;
  std::vector<EmittedEvent> emitted(std::string_view event) const;
  std::optional<MenuSpec> app_menu() const;
  std::optional<TraySpec> tray() const;
  std::vector<std::vector<std::string>> registered_schemes() const;
  std::vector<std::string> opened_urls() const;
  std::vector<std::filesystem::path> revealed_paths() const;
  std::vector<int> exit_codes() const;
  int restarts() const;
  std::vector<std::string> auth_windows_opened() const;
  int auth_window_closes() const;

 private:
  std::optional<std::string> failure(const std::string& operation) const;  // caller holds mutex_

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  std::map<std::string, std::string> failures_;
  std::optional<std::filesystem::path> app_data_dir_;
  std::vector<EmittedEvent> emitted_;
  std::optional<MenuSpec> menu_;
  std::optional<TraySpec> tray_;
  std::vector<std::vector<std::string>> schemes_;
  std::vector<std::string> opened_urls_;
  std::vector<std::filesystem::path> revealed_;
  std::vector<int> exit_codes_;
  int restarts_ = 0;
  std::vector<std::string> auth_opened_;
  int auth_closes_ = 0;
  ShellHooks* hooks_ = nullptr;
};

// One answer a RecordingReply received.
struct RecordedReply {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Json;
  std::string json_text;            // Json: the compact text as sent
  std::vector<std::uint8_t> bytes;  // Bytes
  Json error;                       // Error: the error value

  // Json: the parsed result; Error: the error value.
  Json value() const;
};

// The answers of one call, shared between the test and the handle it gave away.
class ReplyLog {
 public:
  void add(RecordedReply reply);
  std::vector<RecordedReply> replies() const;
  std::size_t count() const;
  // Waits until at least `n` answers arrived (or `limit` passed); true when they did.
  bool wait_for(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // The one answer; fails the current test when there is not exactly one.
  RecordedReply only() const;
  // Set when the handle itself was destroyed.
  bool handle_destroyed() const;
  void mark_destroyed();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedReply> replies_;
  bool destroyed_ = false;
};

class RecordingReply : public commands::ReplyHandle {
 public:
  explicit RecordingReply(std::shared_ptr<ReplyLog> log) : log_(std::move(log)) {}
  ~RecordingReply() override { log_->mark_destroyed(); }
  void ok_json(std::string json_text) override;
  void ok_bytes(std::vector<std::uint8_t> data) override;
  void error(const Json& value) override;

 private:
  std::shared_ptr<ReplyLog> log_;
};

// A call to `command` with `payload`, whose answers land in the returned log.
std::pair<commands::Call, std::shared_ptr<ReplyLog>> make_call(std::string command,
                                                               commands::Payload payload = Json::object());

}  // namespace quorvel::testing
