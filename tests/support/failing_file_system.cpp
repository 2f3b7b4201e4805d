/*
 * Wraps a real FileSystem so that each call first goes through enter(), which counts it per kind,
 * runs any hook planned for that count and returns any planned error. A planned error is returned
 * without touching the real file system. create_new and open_for_append hand back files wrapped in
 * CountedFile, so their append, sync and close calls are counted and failed through the same
 * owner. One mutex guards the counters and plans, and it is released before a hook runs, so a hook
 * may call back into the double.
 */
#include "failing_file_system.h"

namespace quorvel::testing {
namespace fs = std::filesystem;

namespace {

// Passes a real file's calls through the double, which counts and fails them.
class CountedFile final : public platform::WritableFile {
 public:
  // Holds a reference to the owner, so the FailingFileSystem must outlive every file it hands out.
  CountedFile(FailingFileSystem& owner, std::unique_ptr<platform::WritableFile> real)
      : owner_(owner), real_(std::move(real)) {}
  std::error_code append(std::string_view bytes) override {
    if (auto ec = owner_.enter(FileCall::append)) return ec;
    return real_->append(bytes);
  }
  std::error_code sync() override {
    if (auto ec = owner_.enter(FileCall::sync)) return ec;
    return real_->sync();
  }
  std::error_code close() override {
    // The planned error is returned in place of whatever the real close reports.
    if (auto ec = owner_.enter(FileCall::close)) {
      (void)real_->close();  // the descriptor goes all the same, as with a failing close(2)
      return ec;
    }
    return real_->close();
  }

 private:
  FailingFileSystem& owner_;
  std::unique_ptr<platform::WritableFile> real_;
};

}  // namespace

// Keyed by kind and count, so a second plan for the same call replaces the first; nth counts from
// 1 because enter pre-increments.
void FailingFileSystem::fail(FileCall kind, int nth, std::error_code error) {
  std::lock_guard lock(mutex_);
  failures_[{kind, nth}] = error;
}

void FailingFileSystem::fail_every(FileCall kind, std::error_code error) {
  std::lock_guard lock(mutex_);
  always_[kind] = error;
}

void FailingFileSystem::before(FileCall kind, int nth, std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hooks_[{kind, nth}] = std::move(hook);
}

int FailingFileSystem::calls(FileCall kind) const {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(kind);
  return it == calls_.end() ? 0 : it->second;
}

// The numbered failure is looked up after the fail_every one, so it overrides it for that call:
// with fail_every(sync, A) and fail(sync, 2, B), the first sync fails with A and the second with
// B.
std::error_code FailingFileSystem::enter(FileCall kind) {
  std::function<void()> hook;
  std::error_code error;
  {
    std::lock_guard lock(mutex_);
    // Counting comes before any check, so failed calls count too: a sync failed as the 2nd still
    // makes the next one the 3rd.
    const int n = ++calls_[kind];
    if (auto it = hooks_.find({kind, n}); it != hooks_.end()) hook = it->second;
    if (auto it = always_.find(kind); it != always_.end()) error = it->second;
    if (auto it = failures_.find({kind, n}); it != failures_.end()) error = it->second;
  }
  // The hook runs outside the lock, before the real operation, and it runs even when the call then
  // fails.
  if (hook) hook();
  return error;
}

Result<std::unique_ptr<platform::WritableFile>, std::error_code> FailingFileSystem::create_new(
    const fs::path& path, const platform::NewFileOptions& options) {
  if (auto ec = enter(FileCall::create_new)) return Err(ec);
  auto file = real_.create_new(path, options);
  // A real failure is passed on unchanged and not wrapped.
  if (!file) return file;
  return std::unique_ptr<platform::WritableFile>(
      std::make_unique<CountedFile>(*this, std::move(file).value()));
}

Result<std::unique_ptr<platform::WritableFile>, std::error_code> FailingFileSystem::open_for_append(
    const fs::path& path, bool truncate) {
  if (auto ec = enter(FileCall::open_for_append)) return Err(ec);
  auto file = real_.open_for_append(path, truncate);
  if (!file) return file;
  return std::unique_ptr<platform::WritableFile>(
      std::make_unique<CountedFile>(*this, std::move(file).value()));
}

std::error_code FailingFileSystem::rename(const fs::path& from, const fs::path& to) {
  if (auto ec = enter(FileCall::rename)) return ec;
  return real_.rename(from, to);
}

std::error_code FailingFileSystem::rename_no_replace(const fs::path& from, const fs::path& to) {
  if (auto ec = enter(FileCall::rename_no_replace)) return ec;
  return real_.rename_no_replace(from, to);
}

std::error_code FailingFileSystem::hard_link(const fs::path& existing, const fs::path& link) {
  if (auto ec = enter(FileCall::hard_link)) return ec;
  return real_.hard_link(existing, link);
}

std::error_code FailingFileSystem::remove(const fs::path& path) {
  if (auto ec = enter(FileCall::remove)) return ec;
  return real_.remove(path);
}

bool FailingFileSystem::exists(const fs::path& path) {
  // A planned error cannot travel through a bool, so it becomes false, the same answer as a
  // missing path.
  if (enter(FileCall::exists)) return false;
  return real_.exists(path);
}

std::error_code FailingFileSystem::sync_folder(const fs::path& folder) {
  if (auto ec = enter(FileCall::sync_folder)) return ec;
  return real_.sync_folder(folder);
}

Result<std::uint64_t, std::error_code> FailingFileSystem::free_space(const fs::path& folder) {
  if (auto ec = enter(FileCall::free_space)) return Err(ec);
  return real_.free_space(folder);
}

Result<std::vector<fs::path>, std::error_code> FailingFileSystem::list_folder(const fs::path& folder) {
  if (auto ec = enter(FileCall::list_folder)) return Err(ec);
  return real_.list_folder(folder);
}

}  // namespace quorvel::testing
