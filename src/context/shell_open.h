// The shell's open operation accepts a target only when it matches the
// pattern of the plugin settings (SHELL_OPEN_PATTERN). ShellOpenPattern is a
// small regular-expression matcher of our own for that pattern: it runs in time
// linear in the target (a long target cannot exhaust the stack) and treats \w
// as a Unicode word character. Pure; a compiled pattern may be shared across
// threads.
//
// Syntax: literals, \-escapes (\w \W \d \D \s \S and escaped punctuation), ".",
// "^", "$" (start and end of the whole text), groups "( )" and "(?: )", "|",
// and the quantifiers "*", "+", "?" (a trailing "?" for laziness is accepted;
// it makes no difference to whether a text matches), bracket classes
// ("[a-z_]", "[^/]", with \w \d \s inside).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quorvel::context {

class ShellOpenPattern {
 public:
  // A pattern that matches nothing.
  ShellOpenPattern() = default;

  // Compiles a pattern; the error names what it could not read.
  static Result<ShellOpenPattern> compile(std::string_view pattern);

  // True when the pattern matches somewhere in `target` (anchor the pattern
  // with ^ and $ to match the whole target, as SHELL_OPEN_PATTERN does).
  bool matches(std::string_view target) const;

  const std::string& source() const { return source_; }

  struct Inst;  // one instruction of the compiled program

 private:
  std::string source_;
  std::shared_ptr<const std::vector<Inst>> program_;
};

}  // namespace quorvel::context
