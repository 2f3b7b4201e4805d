// Create-new writers: each creates the first free candidate name (file_names.h)
// inside a folder and never opens, truncates or replaces an existing file; a
// file that they created and could not fill is deleted again. Errors are the
// single-line texts the page shows. Any thread; no lock (create-new keeps two
// writers apart).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/os_error.h"
#include "base/result.h"
#include "platform/file_system.h"

namespace quorvel::library {

// An open file descriptor (for reading), closed when it goes away.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Closes now; the error of the close, if any.
  std::error_code close();

 private:
  int fd_ = -1;
};

struct CreatedFile {
  std::unique_ptr<platform::WritableFile> file;
  std::filesystem::path path;
};

// The system's text for an error: its message, then " (os error N)".
using quorvel::os_error_text;

// Creates the first free candidate of `name` in `folder`, open for writing.
// Errors: "Refusing to write outside {folder}", "Could not create {path}: {os}",
// "Too many files named {name} in {folder}".
Result<CreatedFile> create_unique_file(const std::filesystem::path& folder, std::string_view name);

// create_unique_file, all bytes written and flushed to the disk. Error
// "Could not write {path}: {os}" (the new file deleted) or create's texts.
Result<std::filesystem::path> write_unique_file(const std::filesystem::path& folder, std::string_view name,
                                                std::span<const std::uint8_t> contents);

// Streams `source` into a new unique file in `folder`, flushed to the disk.
// Errors: "Could not read the recording: {os}" (before anything is created),
// create's texts, "Could not copy the recording: {os}" (the new file deleted).
Result<std::filesystem::path> copy_to_unique_file(const std::filesystem::path& source,
                                                  const std::filesystem::path& folder, std::string_view name);

}  // namespace quorvel::library
