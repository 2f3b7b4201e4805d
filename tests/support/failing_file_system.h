// A file system for tests: the real POSIX one, except that chosen calls fail.
// fail(kind, n, error) makes the n-th call of that kind (counted from 1 since
// the double was made) fail with `error` and do nothing, fail_every(kind,
// error) every call of that kind (a volume without hard links); before(kind, n, hook)
// runs `hook` just before the n-th call (a test can end the process there).
// The durable operations of FileSystem run over these calls, so a test can
// fail their every step. Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/file_system.h"

namespace quorvel::testing {

enum class FileCall {
  create_new,
  open_for_append,
  append,
  sync,
  close,
  rename,
  rename_no_replace,
  hard_link,
  remove,
  exists,  // a failed exists() answers false
  sync_folder,
  free_space,
  list_folder,
};

class FailingFileSystem final : public platform::FileSystem {
 public:
  explicit FailingFileSystem(platform::FileSystem& real = platform::posix_file_system()) : real_(real) {}

  void fail(FileCall kind, int nth, std::errc error) { fail(kind, nth, std::make_error_code(error)); }
  void fail(FileCall kind, int nth, std::error_code error);
  void fail_every(FileCall kind, std::errc error) { fail_every(kind, std::make_error_code(error)); }
  void fail_every(FileCall kind, std::error_code error);
  void before(FileCall kind, int nth, std::function<void()> hook);
  int calls(FileCall kind) const;

  Result<std::unique_ptr<platform::WritableFile>, std::error_code> create_new(
      const std::filesystem::path& path, const platform::NewFileOptions& options) override;
  Result<std::unique_ptr<platform::WritableFile>, std::error_code> open_for_append(
      const std::filesystem::path& path, bool truncate) override;
  std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::error_code rename_no_replace(const std::filesystem::path& from,
                                    const std::filesystem::path& to) override;
  std::error_code hard_link(const std::filesystem::path& existing,
                            const std::filesystem::path& link) override;
  std::error_code remove(const std::filesystem::path& path) override;
  bool exists(const std::filesystem::path& path) override;
  std::error_code sync_folder(const std::filesystem::path& folder) override;
  Result<std::uint64_t, std::error_code> free_space(const std::filesystem::path& folder) override;
  Result<std::vector<std::filesystem::path>, std::error_code> list_folder(
      const std::filesystem::path& folder) override;
  bool is_locked(const std::filesystem::path& path) override { return real_.is_locked(path); }

  // Counts the call; its planned error, if any (after running its hook).
  std::error_code enter(FileCall kind);

 private:
  platform::FileSystem& real_;
  mutable std::mutex mutex_;
  std::map<FileCall, int> calls_;
  std::map<std::pair<FileCall, int>, std::error_code> failures_;
  std::map<FileCall, std::error_code> always_;
  std::map<std::pair<FileCall, int>, std::function<void()>> hooks_;
};

}  // namespace quorvel::testing
