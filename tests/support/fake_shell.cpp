/*
 * Implements the shell doubles. FakeWindow and FakeShell record each call and apply its effect
 * only when no failure is scripted for that operation name. RecordingReply writes each answer into
 * a shared ReplyLog that a test can read or wait on. Each object guards its state with its own
 * mutex, and callbacks that lead back into the shell (a window's close handler, the close hook,
 * setup) run without it held.
 */
#include "support/fake_shell.h"

#include <gtest/gtest.h>

namespace quorvel::testing {

// ---------------------------------------------------------------- FakeWindow

Status<> FakeWindow::record(const std::string& operation) {
  // Logs the operation before checking for a failure, so failed calls also appear in calls();
  // every caller already holds mutex_.
  calls_.push_back(operation);
  auto it = failures_.find(operation);
  if (it != failures_.end()) return Err(it->second);
  return {};
}

Status<> FakeWindow::show() {
  std::lock_guard lock(mutex_);
  auto s = record("show");
  // State changes only on success, so a failed show leaves visible_ as it was.
  if (s) visible_ = true;
  return s;
}

Status<> FakeWindow::hide() {
  std::lock_guard lock(mutex_);
  auto s = record("hide");
  if (s) visible_ = false;
  return s;
}

Status<> FakeWindow::unminimize() {
  std::lock_guard lock(mutex_);
  auto s = record("unminimize");
  if (s) minimized_ = false;
  return s;
}

Status<> FakeWindow::set_focus() {
  std::lock_guard lock(mutex_);
  auto s = record("set_focus");
  if (s) focused_ = true;
  return s;
}

Result<bool> FakeWindow::is_visible() {
  std::lock_guard lock(mutex_);
  auto s = record("is_visible");
  if (!s) return Err(s.error());
  return visible_;
}

Result<bool> FakeWindow::is_fullscreen() {
  std::lock_guard lock(mutex_);
  auto s = record("is_fullscreen");
  if (!s) return Err(s.error());
  return fullscreen_;
}

Status<> FakeWindow::set_fullscreen(bool fullscreen) {
  std::lock_guard lock(mutex_);
  // The argument is part of the logged name, so a failure must be scripted as
  // "set_fullscreen(true)" or "set_fullscreen(false)", not as "set_fullscreen".
  auto s = record(fullscreen ? "set_fullscreen(true)" : "set_fullscreen(false)");
  if (s) fullscreen_ = fullscreen;
  return s;
}

Status<> FakeWindow::close() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    auto s = record("close");
    if (!s) return s;
    // The handler is copied under the lock and called after release, because the FakeShell's
    // handler takes the shell lock and may run the close hook; close() itself changes no flag.
    handler = on_close_;
  }
  if (handler) handler();
  return {};
}

void FakeWindow::fail(const std::string& operation, std::string reason) {
  std::lock_guard lock(mutex_);
  failures_[operation] = std::move(reason);
}

// Only a test sets minimized; the window clears it itself through unminimize.
void FakeWindow::set_minimized(bool minimized) {
  std::lock_guard lock(mutex_);
  minimized_ = minimized;
}

void FakeWindow::on_close(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  on_close_ = std::move(handler);
}

std::vector<std::string> FakeWindow::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeWindow::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

bool FakeWindow::visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}
bool FakeWindow::minimized() const {
  std::lock_guard lock(mutex_);
  return minimized_;
}
bool FakeWindow::focused() const {
  std::lock_guard lock(mutex_);
  return focused_;
}
bool FakeWindow::fullscreen() const {
  std::lock_guard lock(mutex_);
  return fullscreen_;
}

// ----------------------------------------------------------------- FakeShell

FakeShell::FakeShell() { add_window("main"); }

// Looks up without locking; every caller holds mutex_.
std::optional<std::string> FakeShell::failure(const std::string& operation) const {
  auto it = failures_.find(operation);
  if (it == failures_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<Window> FakeShell::window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(std::string(label));
  if (it == windows_.end()) return nullptr;
  return it->second;
}

Status<> FakeShell::emit(std::string_view event, const Json& payload) {
  std::lock_guard lock(mutex_);
  if (auto f = failure("emit")) return Err(*f);
  emitted_.push_back({std::string(event), payload});
  return {};
}

Status<> FakeShell::set_app_menu(const MenuSpec& menu) {
  std::lock_guard lock(mutex_);
  if (auto f = failure("set_app_menu")) return Err(*f);
  menu_ = menu;
  return {};
}

Status<> FakeShell::set_tray(const TraySpec& tray) {
  std::lock_guard lock(mutex_);
  if (auto f = failure("set_tray")) return Err(*f);
  tray_ = tray;
  return {};
}

Status<> FakeShell::register_deep_link_schemes(const std::vector<std::string>& schemes) {
  std::lock_guard lock(mutex_);
  if (auto f = failure("register_deep_link_schemes")) return Err(*f);
  // Each registration is kept as its own list, so registering twice gives two entries rather than
  // a merged set.
  schemes_.push_back(schemes);
  return {};
}

Status<> FakeShell::open_url(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (auto f = failure("open_url")) return Err(*f);
  opened_urls_.push_back(url);
  return {};
}

Status<> FakeShell::reveal_path(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (auto f = failure("reveal_path")) return Err(*f);
  revealed_.push_back(path);
  return {};
}

std::optional<std::filesystem::path> FakeShell::app_data_dir() {
  std::lock_guard lock(mutex_);
  return app_data_dir_;
}

// Only records the code and stops nothing; run() later returns the last code recorded.
void FakeShell::exit(int code) {
  std::lock_guard lock(mutex_);
  exit_codes_.push_back(code);
}

void FakeShell::restart() {
  std::lock_guard lock(mutex_);
  ++restarts_;
}

Status<> FakeShell::open_auth_window(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (auto f = failure("open_auth_window")) return Err(*f);
  auth_opened_.push_back(url);
  return {};
}

void FakeShell::close_auth_window() {
  std::lock_guard lock(mutex_);
  ++auth_closes_;
}

// hooks_ is stored before setup so that setup can reach it through hooks(); the lock is released
// around setup, which may call back into the shell.
int FakeShell::run(ShellHooks& hooks) {
  {
    std::lock_guard lock(mutex_);
    hooks_ = &hooks;
  }
  // A failed setup gives 1 even if exit() was called during it; otherwise setup calling exit(3)
  // and then exit(0) makes run return 0.
  if (hooks.setup && !hooks.setup()) return 1;
  std::lock_guard lock(mutex_);
  return exit_codes_.empty() ? 0 : exit_codes_.back();
}

std::shared_ptr<FakeWindow> FakeShell::add_window(const std::string& label, bool visible) {
  // The handler captures this and the label, so the shell must outlive any window a test closes. A
  // replaced window that a test still holds would close whatever window now has that label.
  auto w = std::make_shared<FakeWindow>(label, visible);
  // A programmatic close goes through the close hook like a user's close.
  w->on_close([this, label] { request_close(label); });
  std::lock_guard lock(mutex_);
  windows_[label] = w;
  return w;
}

void FakeShell::remove_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.erase(label);
}

// hooks_ is read under the lock, but the hook is called after release, so the hook may itself
// query or close windows.
bool FakeShell::request_close(const std::string& label) {
  ShellHooks* hooks = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!windows_.count(label)) return false;
    hooks = hooks_;
  }
  // Without stored hooks, or without a close hook, the close always goes through.
  if (hooks && hooks->on_close_requested && !hooks->on_close_requested(label)) return false;
  remove_window(label);
  return true;
}

void FakeShell::fail(const std::string& operation, std::string reason) {
  std::lock_guard lock(mutex_);
  failures_[operation] = std::move(reason);
}

void FakeShell::set_app_data_dir(std::optional<std::filesystem::path> dir) {
  std::lock_guard lock(mutex_);
  app_data_dir_ = std::move(dir);
}

std::vector<EmittedEvent> FakeShell::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

// Filters by exact event name and keeps emission order.
std::vector<EmittedEvent> FakeShell::emitted(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<EmittedEvent> out;
  for (const auto& e : emitted_) {
    if (e.event == event) out.push_back(e);
  }
  return out;
}

std::optional<MenuSpec> FakeShell::app_menu() const {
  std::lock_guard lock(mutex_);
  return menu_;
}
std::optional<TraySpec> FakeShell::tray() const {
  std::lock_guard lock(mutex_);
  return tray_;
}
std::vector<std::vector<std::string>> FakeShell::registered_schemes() const {
  std::lock_guard lock(mutex_);
  return schemes_;
}
std::vector<std::string> FakeShell::opened_urls() const {
  std::lock_guard lock(mutex_);
  return opened_urls_;
}
std::vector<std::filesystem::path> FakeShell::revealed_paths() const {
  std::lock_guard lock(mutex_);
  return revealed_;
}
std::vector<int> FakeShell::exit_codes() const {
  std::lock_guard lock(mutex_);
  return exit_codes_;
}
int FakeShell::restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}
std::vector<std::string> FakeShell::auth_windows_opened() const {
  std::lock_guard lock(mutex_);
  return auth_opened_;
}
int FakeShell::auth_window_closes() const {
  std::lock_guard lock(mutex_);
  return auth_closes_;
}

// ------------------------------------------------------------ RecordingReply

Json RecordedReply::value() const {
  // The Json text is parsed again on every call; Bytes falls through to a Json constructed from
  // the byte vector.
  switch (kind) {
    case Kind::Json:
      return Json::parse(json_text);
    case Kind::Error:
      return error;
    case Kind::Bytes:
      break;
  }
  return Json(bytes);
}

void ReplyLog::add(RecordedReply reply) {
  {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
  }
  // Waiters are notified after the lock is released, so they can take it at once.
  changed_.notify_all();
}

std::vector<RecordedReply> ReplyLog::replies() const {
  std::lock_guard lock(mutex_);
  return replies_;
}

std::size_t ReplyLog::count() const {
  std::lock_guard lock(mutex_);
  return replies_.size();
}

bool ReplyLog::wait_for(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wakeups and returns true at once when n answers are
  // already there, so n = 0 is always true.
  return changed_.wait_for(lock, limit, [&] { return replies_.size() >= n; });
}

RecordedReply ReplyLog::only() const {
  std::lock_guard lock(mutex_);
  // A count other than one fails the test without aborting it; with several replies the first is
  // returned, and with none a default reply (Kind::Json, empty text).
  EXPECT_EQ(replies_.size(), 1u) << "expected exactly one reply";
  return replies_.empty() ? RecordedReply{} : replies_.front();
}

bool ReplyLog::handle_destroyed() const {
  std::lock_guard lock(mutex_);
  return destroyed_;
}

void ReplyLog::mark_destroyed() {
  {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
  }
  changed_.notify_all();
}

void RecordingReply::ok_json(std::string json_text) {
  // The fields are in the order kind, json_text, bytes, error, and each method fills only its own
  // field.
  log_->add({RecordedReply::Kind::Json, std::move(json_text), {}, nullptr});
}

void RecordingReply::ok_bytes(std::vector<std::uint8_t> data) {
  log_->add({RecordedReply::Kind::Bytes, {}, std::move(data), nullptr});
}

void RecordingReply::error(const Json& value) { log_->add({RecordedReply::Kind::Error, {}, {}, value}); }

// The call owns the RecordingReply and the test keeps the log, so destroying the call, or whoever
// takes its reply, marks the log destroyed.
std::pair<commands::Call, std::shared_ptr<ReplyLog>> make_call(std::string command,
                                                               commands::Payload payload) {
  auto log = std::make_shared<ReplyLog>();
  commands::Call call;
  call.command = std::move(command);
  call.payload = std::move(payload);
  call.reply = std::make_unique<RecordingReply>(log);
  // The window label and origin are fixed here; a test that needs others sets them on the returned
  // call.
  call.window_label = "main";
  call.origin = "quorvel://localhost";
  return {std::move(call), log};
}

}  // namespace quorvel::testing
