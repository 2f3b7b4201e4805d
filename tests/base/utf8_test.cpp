/*
 * Tests the UTF-8 helpers against one shared table: is_valid_utf8, to_utf8_lossy in both
 * replacement modes, decode_utf8 to code points, and encode_utf8 back to bytes. In the table the
 * two modes differ only on truncated multi-byte starts. There maximal_subpart writes one U+FFFD
 * for the whole prefix and per_byte writes one per byte. The round-trip test ties decode and
 * encode to the lossy function, so all three must agree.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// The replacement character as UTF-8.
const std::string R = "\xEF\xBF\xBD";

// Each row is one input, whether it is valid, and its expected lossy form under each mode.
struct Case {
  const char* name;
  std::string in;
  bool valid;
  std::string maximal_subpart;  // to_utf8_lossy with Utf8Replacement::maximal_subpart
  std::string per_byte;         // to_utf8_lossy with Utf8Replacement::per_byte
};

// Rows joined with + compile because R is a std::string, so the char literals are appended to it.
// In the overlong, surrogate and above-maximum groups both columns give one replacement per byte.
// Only the truncated group shows the two modes differing.
const Case kCases[] = {
    // Valid text comes back unchanged.
    {"empty", "", true, "", ""},
    {"ascii", "not found", true, "not found", "not found"},
    {"two-byte", "gr\xC3\xBC\xC3\x9F", true, "gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"},
    {"three-byte", "\xE2\x82\xAC", true, "\xE2\x82\xAC", "\xE2\x82\xAC"},
    {"four-byte", "\xF0\x9F\x8E\x99", true, "\xF0\x9F\x8E\x99", "\xF0\x9F\x8E\x99"},
    {"smallest two-byte U+0080", "\xC2\x80", true, "\xC2\x80", "\xC2\x80"},
    {"smallest three-byte U+0800", "\xE0\xA0\x80", true, "\xE0\xA0\x80", "\xE0\xA0\x80"},
    {"smallest four-byte U+10000", "\xF0\x90\x80\x80", true, "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
    {"U+D7FF before the surrogates", "\xED\x9F\xBF", true, "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"U+E000 after the surrogates", "\xEE\x80\x80", true, "\xEE\x80\x80", "\xEE\x80\x80"},
    {"U+FFFD itself", R, true, R, R},
    {"largest U+10FFFF", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},

    // Bytes that never start a sequence.
    {"lone continuation", "a\x80z", false, "a" + R + "z", "a" + R + "z"},
    {"two continuations", "\x80\xBF", false, R + R, R + R},
    {"invalid lead FF", "\xFF", false, R, R},
    {"invalid lead FE", "\xFE", false, R, R},

    // Overlong forms: every byte is its own replacement.
    {"overlong slash C0 AF", "\xC0\xAF", false, R + R, R + R},
    {"overlong C1 BF", "\xC1\xBF", false, R + R, R + R},
    {"overlong three-byte E0 80 AF", "\xE0\x80\xAF", false, R + R + R, R + R + R},
    {"overlong three-byte U+07FF", "\xE0\x9F\xBF", false, R + R + R, R + R + R},
    {"overlong four-byte F0 80 80 AF", "\xF0\x80\x80\xAF", false, R + R + R + R, R + R + R + R},
    {"overlong four-byte U+FFFF", "\xF0\x8F\xBF\xBF", false, R + R + R + R, R + R + R + R},

    // Surrogates.
    {"high surrogate U+D800", "\xED\xA0\x80", false, R + R + R, R + R + R},
    {"low surrogate U+DFFF", "\xED\xBF\xBF", false, R + R + R, R + R + R},
    {"surrogate pair written as two", "\xED\xA0\xBD\xED\xB2\xA9", false, R + R + R + R + R + R,
     R + R + R + R + R + R},

    // Above U+10FFFF.
    {"U+110000", "\xF4\x90\x80\x80", false, R + R + R + R, R + R + R + R},
    {"lead F5", "\xF5\x80\x80\x80", false, R + R + R + R, R + R + R + R},
    {"lead F7 largest four-byte form", "\xF7\xBF\xBF\xBF", false, R + R + R + R, R + R + R + R},
    {"five-byte form", "\xF8\x88\x80\x80\x80", false, R + R + R + R + R, R + R + R + R + R},

    // Truncated sequences: one replacement for the whole start, or one for each byte.
    {"two-byte lead alone", "\xC3", false, R, R},
    {"three-byte lead alone", "\xE2", false, R, R},
    {"truncated at end", "ab\xE2\x82", false, "ab" + R, "ab" + R + R},
    {"truncated then ascii", "\xE2\x82z", false, R + "z", R + R + "z"},
    {"four-byte missing one", "\xF0\x9F\x8E", false, R, R + R + R},
    {"four-byte missing two", "\xF0\x9F", false, R, R + R},
    {"truncated then two-byte", "\xE2\x82\xC3\xA9", false, R + "\xC3\xA9", R + R + "\xC3\xA9"},
    {"truncated twice", "\xE2\x82\xE2\x82", false, R + R, R + R + R + R},

    // Mixed.
    {"mixed", "ok \xF0\x9F\x8E\xB5 \xE2\x82 \xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80 end", false,
     "ok \xF0\x9F\x8E\xB5 " + R + " " + R + R + R + " " + R + R + " " + R + R + R + R + " end",
     "ok \xF0\x9F\x8E\xB5 " + R + R + " " + R + R + R + " " + R + R + " " + R + R + R + R + " end"},
};

// Validity is all or nothing: one bad sequence anywhere, as in the mixed row, makes the whole
// input invalid.
TEST(Utf8, Validity) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.in), c.valid);
  }
}

// The one-argument call must match maximal_subpart, which fixes that mode as the default.
TEST(Utf8, LossyMaximalSubpart) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_utf8_lossy(c.in), c.maximal_subpart);
    EXPECT_EQ(to_utf8_lossy(c.in, Utf8Replacement::maximal_subpart), c.maximal_subpart);
  }
}

TEST(Utf8, LossyPerByte) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_utf8_lossy(c.in, Utf8Replacement::per_byte), c.per_byte);
  }
}

// Encoding the decoded code points must give back the lossy string in each mode. So decode must
// emit U+FFFD exactly where to_utf8_lossy writes one.
TEST(Utf8, DecodeAgreesWithLossyAndEncodeReverses) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (auto mode : {Utf8Replacement::maximal_subpart, Utf8Replacement::per_byte}) {
      EXPECT_EQ(encode_utf8(decode_utf8(c.in, mode)), to_utf8_lossy(c.in, mode));
    }
  }
}

// The last two checks show one U+FFFD for a truncated start by default, and one per byte in
// per_byte mode.
TEST(Utf8, DecodeYieldsCodePoints) {
  EXPECT_EQ(decode_utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\x99"),
            (std::u32string{U'a', 0xE9, 0x20AC, 0x1F399}));
  EXPECT_EQ(decode_utf8("\xF4\x8F\xBF\xBF"), std::u32string{0x10FFFF});
  EXPECT_EQ(decode_utf8("\xE2\x82z"), (std::u32string{0xFFFD, U'z'}));
  EXPECT_EQ(decode_utf8("\xE2\x82z", Utf8Replacement::per_byte), (std::u32string{0xFFFD, 0xFFFD, U'z'}));
}

// Each pair sits at the low and high end of one encoded length, so an off-by-one in a length
// threshold changes the output.
TEST(Utf8, EncodeWritesEachLength) {
  EXPECT_EQ(encode_utf8(U"\x7F"), "\x7F");
  EXPECT_EQ(encode_utf8(U"\u0080\u07FF"), "\xC2\x80\xDF\xBF");
  EXPECT_EQ(encode_utf8(U"\u0800\uFFFF"), "\xE0\xA0\x80\xEF\xBF\xBF");
  EXPECT_EQ(encode_utf8(U"\U00010000\U0010FFFF"), "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
}

}  // namespace
}  // namespace quorvel
