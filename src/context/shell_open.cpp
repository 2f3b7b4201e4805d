/*
 * Compiles a small regular expression into a shared instruction program and runs it without
 * backtracking. Parser builds a Node tree, and emit lays it out as Inst entries ending in Match.
 * matches then advances all threads together through two ThreadLists, reading the target one UTF-8
 * code point at a time with decode. Anchors are zero-width instructions resolved while threads are
 * added. A fresh thread starts at every position, so the search is unanchored unless the pattern
 * uses ^.
 */
#include "context/shell_open.h"

#include <locale.h>
#include <wctype.h>

#include <cctype>
#include <utility>

namespace quorvel::context {

// A character class: ranges of code points plus the \w \d \s families.
struct CharClass {
  // Inclusive code-point ranges: "[a-z_]" holds (a,z) and (_,_). Each flag below adds its family,
  // and negated inverts the combined result.
  std::vector<std::pair<char32_t, char32_t>> ranges;
  bool word = false, not_word = false, digit = false, not_digit = false, space = false, not_space = false;
  bool negated = false;
};

struct ShellOpenPattern::Inst {
  enum class Op { Char, Any, Class, Split, Jmp, Begin, End, Match };
  Op op = Op::Match;
  char32_t ch = 0;
  int x = 0, y = 0;  // Split: both targets; Jmp: x
  CharClass cls;
};

namespace {

using Inst = ShellOpenPattern::Inst;
using Op = Inst::Op;

// Decodes one UTF-8 code point at `i`; a malformed byte reads as U+FFFD.
char32_t decode(std::string_view s, std::size_t& i) {
  // Sequences of 1 to 4 bytes are tried in turn. Overlong forms, surrogates and values above
  // U+10FFFF are rejected. Example: C3 A9 gives (0x03<<6)|0x29 = U+00E9.
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  if (b0 < 0x80) {
    i += 1;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && cont(1)) {
    char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) | at(1);
    i += 2;
    return c;
  }
  if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) | (at(1) << 6) | at(2);
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      i += 3;
      return c;
    }
  }
  if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    char32_t c = (static_cast<char32_t>(b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      i += 4;
      return c;
    }
  }
  // A rejected sequence consumes only its lead byte, so the next byte is decoded afresh.
  i += 1;
  return 0xFFFD;
}

bool is_word(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  // Letters and digits of every script, classified by the C.UTF-8 locale
  // (a private locale object: the process locale is left alone).
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return utf8 != static_cast<locale_t>(nullptr) && iswalnum_l(static_cast<wint_t>(c), utf8);
}
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
// ASCII whitespace only: space, plus tab through carriage return (9 to 13).
bool is_space(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool class_matches(const CharClass& cls, char32_t c) {
  bool hit = (cls.word && is_word(c)) || (cls.not_word && !is_word(c)) || (cls.digit && is_digit(c)) ||
             (cls.not_digit && !is_digit(c)) || (cls.space && is_space(c)) || (cls.not_space && !is_space(c));
  for (auto [lo, hi] : cls.ranges) hit = hit || (c >= lo && c <= hi);
  // For "[^\d]", '5' hits the digit family, and true != true yields no match.
  return hit != cls.negated;
}

// Parse tree of the pattern.
struct Node {
  enum class Kind { Empty, Atom, Concat, Alt, Star, Plus, Quest };
  Kind kind = Kind::Empty;
  Inst atom;
  std::vector<Node> kids;
};

class Parser {
 public:
  explicit Parser(std::string_view p) : p_(p) {}

  // Input left over after the top-level alternation can only be a ')' that closes no group.
  Result<Node> parse() {
    auto n = alternation();
    if (!n) return n;
    if (pos_ != p_.size()) return Err(error("unmatched ')'"));
    return n;
  }

 private:
  std::string error(const std::string& what) const { return what + " at offset " + std::to_string(pos_); }
  bool more() const { return pos_ < p_.size(); }
  char32_t next() { return decode(p_, pos_); }
  char peek() const { return p_[pos_]; }

  Result<Node> alternation() {
    Node alt{Node::Kind::Alt, {}, {}};
    for (;;) {
      auto branch = concatenation();
      if (!branch) return branch;
      alt.kids.push_back(std::move(*branch));
      if (more() && peek() == '|') {
        ++pos_;
        continue;
      }
      break;
    }
    if (alt.kids.size() == 1) return std::move(alt.kids[0]);
    return alt;
  }

  Result<Node> concatenation() {
    Node cat{Node::Kind::Concat, {}, {}};
    // Stops at '|' or ')' without consuming it. An empty branch ("a|" or "()") becomes a Concat
    // with no children, which emits nothing and matches the empty text.
    while (more() && peek() != '|' && peek() != ')') {
      auto atom = quantified();
      if (!atom) return atom;
      cat.kids.push_back(std::move(*atom));
    }
    return cat;
  }

  Result<Node> quantified() {
    auto a = atom();
    if (!a) return a;
    Node n = std::move(*a);
    // "a+?" becomes Plus(a), with the '?' read as a lazy suffix and dropped. "a**" and "a?+" are
    // errors, and '{' is refused outright.
    while (more() && (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')) {
      if (peek() == '{') return Err(error("counted repetition is not supported"));
      const char q = p_[pos_++];
      if (n.kind == Node::Kind::Empty || n.kind == Node::Kind::Star || n.kind == Node::Kind::Plus ||
          n.kind == Node::Kind::Quest) {
        if (q == '?' && n.kind != Node::Kind::Empty) continue;  // lazy suffix
        return Err(error("quantifier without a target"));
      }
      Node wrap{q == '*' ? Node::Kind::Star : q == '+' ? Node::Kind::Plus : Node::Kind::Quest, {}, {}};
      wrap.kids.push_back(std::move(n));
      n = std::move(wrap);
    }
    return n;
  }

  static Node atom_of(Inst inst) { return Node{Node::Kind::Atom, std::move(inst), {}}; }

  // The class of a \-escape letter, or false when the escape is a literal.
  static bool escape_class(char c, CharClass& cls) {
    switch (c) {
      case 'w':
        cls.word = true;
        return true;
      case 'W':
        cls.not_word = true;
        return true;
      case 'd':
        cls.digit = true;
        return true;
      case 'D':
        cls.not_digit = true;
        return true;
      case 's':
        cls.space = true;
        return true;
      case 'S':
        cls.not_space = true;
        return true;
      default:
        return false;
    }
  }

  Result<char32_t> escaped_literal() {
    if (!more()) return Err(error("trailing backslash"));
    const char c = peek();
    if (c == 'n') {
      ++pos_;
      return U'\n';
    }
    if (c == 't') {
      ++pos_;
      return U'\t';
    }
    if (c == 'r') {
      ++pos_;
      return U'\r';
    }
    // Other letter or digit escapes such as \b or \1 are refused. Any other character, multibyte
    // ones included, is taken literally.
    if (std::isalnum(static_cast<unsigned char>(c)))
      return Err(error(std::string("unsupported escape \\") + c));
    return next();
  }

  Result<Node> atom() {
    const char c = peek();
    if (c == '(') {
      ++pos_;
      // Only "(?:" is accepted among "(?" forms. Groups never capture, so "(x)" and "(?:x)" yield
      // the same node.
      if (p_.substr(pos_, 2) == "?:")
        pos_ += 2;
      else if (more() && peek() == '?')
        return Err(error("unsupported group"));
      auto inner = alternation();
      if (!inner) return inner;
      if (!more() || peek() != ')') return Err(error("missing ')'"));
      ++pos_;
      return inner;
    }
    // Reached for a quantifier that opens a branch, as in "*a" or "a|+b".
    if (c == '*' || c == '+' || c == '?') return Err(error("quantifier without a target"));
    if (c == '^') {
      ++pos_;
      return atom_of(Inst{Op::Begin});
    }
    if (c == '$') {
      ++pos_;
      return atom_of(Inst{Op::End});
    }
    if (c == '.') {
      ++pos_;
      return atom_of(Inst{Op::Any});
    }
    if (c == '[') return bracket();
    if (c == '\\') {
      ++pos_;
      Inst inst{Op::Class};
      if (more() && escape_class(peek(), inst.cls)) {
        ++pos_;
        return atom_of(std::move(inst));
      }
      auto lit = escaped_literal();
      if (!lit) return Err(lit.error());
      return atom_of(Inst{Op::Char, *lit});
    }
    return atom_of(Inst{Op::Char, next()});
  }

  Result<Node> bracket() {
    ++pos_;  // '['
    Inst inst{Op::Class};
    if (more() && peek() == '^') {
      inst.cls.negated = true;
      ++pos_;
    }
    bool first = true;
    for (;;) {
      if (!more()) return Err(error("missing ']'"));
      // A ']' right after '[' or '[^' is a literal member, so "[]a]" matches ']' or 'a'.
      if (peek() == ']' && !first) {
        ++pos_;
        break;
      }
      first = false;
      char32_t lo;
      if (peek() == '\\') {
        ++pos_;
        if (more() && escape_class(peek(), inst.cls)) {
          ++pos_;
          continue;
        }
        auto lit = escaped_literal();
        if (!lit) return Err(lit.error());
        lo = *lit;
      } else {
        lo = next();
      }
      char32_t hi = lo;
      // A '-' forms a range only when a character other than ']' follows it, so "[a-]" holds 'a'
      // and '-'.
      if (pos_ + 1 < p_.size() && peek() == '-' && p_[pos_ + 1] != ']') {
        ++pos_;
        if (peek() == '\\') {
          ++pos_;
          auto lit = escaped_literal();
          if (!lit) return Err(lit.error());
          hi = *lit;
        } else {
          hi = next();
        }
        if (hi < lo) return Err(error("reversed range"));
      }
      inst.cls.ranges.emplace_back(lo, hi);
    }
    return atom_of(std::move(inst));
  }

  std::string_view p_;
  std::size_t pos_ = 0;
};

// Thompson construction: appends the program of `n` to `prog`.
void emit(const Node& n, std::vector<Inst>& prog) {
  auto at = [&] { return static_cast<int>(prog.size()); };
  switch (n.kind) {
    case Node::Kind::Empty:
      return;
    case Node::Kind::Atom:
      prog.push_back(n.atom);
      return;
    case Node::Kind::Concat:
      for (const Node& k : n.kids) emit(k, prog);
      return;
    // For "a|b" the layout is 0 Split(x=1,y=3), 1 Char a, 2 Jmp, 3 Char b. The Jmp is then patched
    // to 4, past the last branch.
    case Node::Kind::Alt: {
      std::vector<int> jumps;
      for (std::size_t i = 0; i < n.kids.size(); ++i) {
        if (i + 1 < n.kids.size()) {
          const int split = at();
          prog.push_back(Inst{Op::Split});
          prog[split].x = at();
          emit(n.kids[i], prog);
          jumps.push_back(at());
          prog.push_back(Inst{Op::Jmp});
          prog[split].y = at();
        } else {
          emit(n.kids[i], prog);
        }
      }
      for (int j : jumps) prog[j].x = at();
      return;
    }
    // "a*" gives 0 Split(x=1,y=3), 1 Char a, 2 Jmp 0, so the body runs zero or more times.
    case Node::Kind::Star: {
      const int split = at();
      prog.push_back(Inst{Op::Split});
      prog[split].x = at();
      emit(n.kids[0], prog);
      Inst back{Op::Jmp};
      back.x = split;
      prog.push_back(back);
      prog[split].y = at();
      return;
    }
    // The body runs once before the Split. The Split loops back to start or continues at at()+1,
    // the instruction after itself.
    case Node::Kind::Plus: {
      const int start = at();
      emit(n.kids[0], prog);
      Inst split{Op::Split};
      split.x = start;
      split.y = at() + 1;
      prog.push_back(split);
      return;
    }
    case Node::Kind::Quest: {
      const int split = at();
      prog.push_back(Inst{Op::Split});
      prog[split].x = at();
      emit(n.kids[0], prog);
      prog[split].y = at();
      return;
    }
  }
}

// The set of threads of the simulation, without duplicates.
class ThreadList {
 public:
  // mark_ has one slot per instruction; a slot equal to gen_ means that pc is already in this
  // list.
  explicit ThreadList(std::size_t n) : mark_(n, 0) {}
  // Bumping the generation empties the set in constant time without touching mark_.
  void clear() {
    pcs_.clear();
    ++gen_;
  }
  // Adds `pc` and everything it reaches without reading a character; the
  // stack is explicit, bounded by the program's size.
  void add(const std::vector<Inst>& prog, int pc, bool at_begin, bool at_end) {
    stack_.push_back(pc);
    while (!stack_.empty()) {
      const int p = stack_.back();
      stack_.pop_back();
      // Each pc is visited once per step. This bounds the list by the program size and ends loops
      // such as "()*", whose Jmp returns to its own Split.
      if (mark_[p] == gen_) continue;
      mark_[p] = gen_;
      const Inst& in = prog[p];
      switch (in.op) {
        case Op::Jmp:
          stack_.push_back(in.x);
          break;
        case Op::Split:
          // x is pushed last so it is explored first. The order changes only the list order, never
          // whether a match is found.
          stack_.push_back(in.y);
          stack_.push_back(in.x);
          break;
        case Op::Begin:
          if (at_begin) stack_.push_back(p + 1);
          break;
        case Op::End:
          if (at_end) stack_.push_back(p + 1);
          break;
        default:
          pcs_.push_back(p);
          break;
      }
    }
  }
  const std::vector<int>& pcs() const { return pcs_; }

 private:
  std::vector<int> pcs_, stack_;
  std::vector<std::uint64_t> mark_;
  std::uint64_t gen_ = 1;
};

}  // namespace

Result<ShellOpenPattern> ShellOpenPattern::compile(std::string_view pattern) {
  auto tree = Parser(pattern).parse();
  if (!tree) return Err("invalid pattern: " + tree.error());
  // The program is immutable and held by shared_ptr, so copies of a compiled pattern share it.
  auto prog = std::make_shared<std::vector<Inst>>();
  emit(*tree, *prog);
  prog->push_back(Inst{Op::Match});
  ShellOpenPattern out;
  out.source_ = std::string(pattern);
  out.program_ = std::move(prog);
  return out;
}

bool ShellOpenPattern::matches(std::string_view target) const {
  if (!program_) return false;
  const std::vector<Inst>& prog = *program_;
  ThreadList current(prog.size()), next(prog.size());
  std::size_t i = 0;
  // Begin can pass only here, at offset 0. End passes here only when the target is empty.
  current.add(prog, 0, true, target.empty());
  for (;;) {
    for (int pc : current.pcs())
      if (prog[pc].op == Op::Match) return true;
    if (i >= target.size()) return false;
    const char32_t c = decode(target, i);
    // at_end describes the position after c, where the threads added below stand.
    const bool at_end = i >= target.size();
    next.clear();
    for (int pc : current.pcs()) {
      const Inst& in = prog[pc];
      // '.' matches any code point except a newline.
      const bool step = (in.op == Op::Char && in.ch == c) || (in.op == Op::Any && c != U'\n') ||
                        (in.op == Op::Class && class_matches(in.cls, c));
      if (step) next.add(prog, pc + 1, false, at_end);
    }
    // The restart thread is added with at_begin false, so ^ never passes mid-text. For example,
    // "^a$" on "ba" loses its only thread at 'b' and cannot restart past Begin.
    next.add(prog, 0, false, at_end);  // a match may start at any position
    std::swap(current, next);
  }
}

}  // namespace quorvel::context
