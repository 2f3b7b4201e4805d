// ContextError: why the application context refused something the page asked
// of the shell: a plugin command outside the window's permission table, a
// plugin command that does not exist, or a URL outside the opener's scope.
// text() is the rejection text the page receives, unchanged.
#pragma once

#include <string>
#include <utility>

namespace quorvel::context {

class ContextError {
 public:
  enum class Kind { NotAllowedByAcl, CommandNotFound, UrlNotAllowed };

  static ContextError not_allowed(std::string key) { return {Kind::NotAllowedByAcl, std::move(key)}; }
  static ContextError not_found(std::string key) { return {Kind::CommandNotFound, std::move(key)}; }
  static ContextError url_not_allowed(std::string url) { return {Kind::UrlNotAllowed, std::move(url)}; }

  Kind kind() const { return kind_; }
  // The command key ("plugin:window|close") or the refused URL.
  const std::string& subject() const { return subject_; }

  std::string text() const {
    switch (kind_) {
      case Kind::NotAllowedByAcl:
        return "Command " + subject_ + " not allowed by ACL";
      case Kind::CommandNotFound:
        return "Command " + subject_ + " not found";
      case Kind::UrlNotAllowed:
        return "Not allowed to open url " + subject_;
    }
    return {};
  }

  ContextError() = default;

 private:
  ContextError(Kind kind, std::string subject) : kind_(kind), subject_(std::move(subject)) {}
  Kind kind_ = Kind::NotAllowedByAcl;
  std::string subject_;
};

}  // namespace quorvel::context
