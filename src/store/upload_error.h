// UploadError: the one error of the local database, the recordings library and
// the upload queue. Its display text is what the commands hand to the page, so
// the texts are part of the interface.
#pragma once

#include <string>
#include <utility>

#include "base/result.h"

namespace quorvel::store {

class UploadError {
 public:
  enum class Kind { Database, FileNotFound, Io, Http, UploadRejected, AuthExpired, Duplicate, Other };

  static UploadError database(std::string sqlite_text) { return {Kind::Database, std::move(sqlite_text)}; }
  static UploadError file_not_found(std::string detail) { return {Kind::FileNotFound, std::move(detail)}; }
  static UploadError io(std::string os_text) { return {Kind::Io, std::move(os_text)}; }
  static UploadError http(std::string client_text) { return {Kind::Http, std::move(client_text)}; }
  static UploadError upload_rejected(std::string detail) { return {Kind::UploadRejected, std::move(detail)}; }
  static UploadError auth_expired() { return {Kind::AuthExpired, {}}; }
  static UploadError duplicate(std::string detail) { return {Kind::Duplicate, std::move(detail)}; }
  static UploadError other(std::string message) { return {Kind::Other, std::move(message)}; }

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }

  // "Database error: {}", "File not found: {}", "IO error: {}", "HTTP error: {}",
  // "Upload rejected: {}", "Auth expired", "Duplicate: {}", or the message alone.
  std::string display() const {
    switch (kind_) {
      case Kind::Database:
        return "Database error: " + detail_;
      case Kind::FileNotFound:
        return "File not found: " + detail_;
      case Kind::Io:
        return "IO error: " + detail_;
      case Kind::Http:
        return "HTTP error: " + detail_;
      case Kind::UploadRejected:
        return "Upload rejected: " + detail_;
      case Kind::AuthExpired:
        return "Auth expired";
      case Kind::Duplicate:
        return "Duplicate: " + detail_;
      case Kind::Other:
        return detail_;
    }
    return detail_;
  }

  UploadError() = default;

 private:
  UploadError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_ = Kind::Other;
  std::string detail_;
};

// What the store's operations return: nothing or a value, else an UploadError.
using DbStatus = Status<UploadError>;
template <class T>
using DbResult = Result<T, UploadError>;

}  // namespace quorvel::store
