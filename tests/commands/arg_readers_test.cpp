/*
 * Tests two readers. decode_enqueue_request turns an object or a positional array into a request
 * object with a fixed key order. read_argument reads the Sources kind. Failures are compared as
 * exact text, which fixes the order of reporting: type errors before missing fields, type errors
 * in byte order of key names, and missing fields in declared order. Messages about an unknown word
 * say "not shown" instead of echoing the input.
 */
#include "commands/arg_readers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>

namespace quorvel::commands {
namespace {

// A row with a null error must decode; any other row must fail with exactly that text.
struct RequestCase {
  const char* name;
  Json value;
  const char* error;  // null: decodes
};

TEST(EnqueueRequestDecoding, FieldChecksAndMessages) {
  // full holds all eight fields. without and with each derive a row from it, so every case differs
  // from a valid request in one way only.
  const Json full = {{"meetingId", "m"}, {"projectId", "p"},        {"userId", "u"},    {"filePath", "f"},
                     {"fileName", "n"},  {"mimeType", "audio/ogg"}, {"authToken", "t"}, {"displayName", "d"}};
  auto without = [&](std::initializer_list<const char*> keys) {
    Json j = full;
    for (auto k : keys) j.erase(k);
    return j;
  };
  auto with = [&](const char* key, Json v) {
    Json j = full;
    j[key] = std::move(v);
    return j;
  };
  // Null counts as absent for mimeType and displayName but is a type error for the required
  // authToken. Empty strings and unknown keys are accepted.
  const RequestCase cases[] = {
      {"all fields", full, nullptr},
      {"optional fields absent", without({"mimeType", "displayName"}), nullptr},
      {"mimeType null", with("mimeType", nullptr), nullptr},
      {"empty strings are values", with("meetingId", ""), nullptr},
      {"unknown keys are ignored", with("extra", 5), nullptr},
      {"authToken null", with("authToken", nullptr), "invalid type: null, expected a string"},
      {"userId and authToken missing: declared order", without({"userId", "authToken"}),
       "missing field `userId`"},
      {"authToken missing", without({"authToken"}), "missing field `authToken`"},
      {"type errors before missing fields",
       [&] {
         // projectId gets a wrong type while meetingId is also missing, and the type error is the
         // one reported.
         Json j = without({"meetingId"});
         j["projectId"] = 1;
         return j;
       }(),
       "invalid type: an integer, expected a string"},
      {"type errors in byte order of the key names",
       [&] {
         // authToken sorts before userId by bytes, so its error is reported even though userId
         // comes first in declared order.
         Json j = full;
         j["userId"] = true;    // last by name
         j["authToken"] = 1.5;  // first by name
         return j;
       }(),
       "invalid type: a floating-point number, expected a string"},
      {"displayName not a string", with("displayName", Json::array()),
       "invalid type: a sequence, expected a string"},
      {"not an object", Json("SECRET"), "invalid type: a string, expected struct EnqueueRequest"},
      {"null", Json(nullptr), "invalid type: null, expected struct EnqueueRequest"},
      {"array of 8", Json::array({"m", "p", "u", "f", "n", nullptr, "t", "d"}), nullptr},
      {"array of 7", Json::array({"m", "p", "u", "f", "n", "audio/ogg", "t"}), nullptr},
      {"array of 6", Json::array({"m", "p", "u", "f", "n", nullptr}),
       "invalid length 6, expected struct EnqueueRequest with 8 elements"},
      {"array of 9", Json::array({"m", "p", "u", "f", "n", nullptr, "t", "d", "x"}),
       "invalid length 9, expected fewer elements in array"},
      {"array element of the wrong type", Json::array({"m", 2, "u"}),
       "invalid type: an integer, expected a string"},
  };
  // Arrays are read by position. Seven or eight elements are accepted, six or nine are refused by
  // length, and element types are checked just as named fields are.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_enqueue_request(c.value);
    // A successful decode yields all eight keys in declared order, whether the input was a full
    // object, a partial object or an array.
    if (c.error == nullptr) {
      ASSERT_TRUE(decoded.ok()) << decoded.error();
      std::vector<std::string> keys;
      for (const auto& [k, v] : decoded->items()) keys.push_back(k);
      EXPECT_EQ(keys, (std::vector<std::string>{"meetingId", "projectId", "userId", "filePath", "fileName",
                                                "mimeType", "authToken", "displayName"}));
    } else {
      ASSERT_FALSE(decoded.ok());
      EXPECT_EQ(decoded.error(), c.error);
    }
  }
}

// Array positions follow the declared field order, and the missing eighth element leaves
// displayName null.
TEST(EnqueueRequestDecoding, PositionalFormMapsToNamedFields) {
  auto decoded = decode_enqueue_request(Json::array({"m", "p", "u", "f", "n", "audio/ogg", "t"}));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ((*decoded)["mimeType"], "audio/ogg");
  EXPECT_EQ((*decoded)["authToken"], "t");
  EXPECT_TRUE((*decoded)["displayName"].is_null());
}

// A source is its word, or a map of that word to null; the reply never repeats
// what was sent.
TEST(SourcesDecoding, WordsAndSingleKeyMaps) {
  // Each element is tried second, after a valid microphone word, under both commands that take
  // sources.
  struct Case {
    const char* name;
    Json element;
    std::optional<std::string> word;  // nothing: refused with `error`
    const char* error;
  } cases[] = {
      {"word", "microphone", "microphone", nullptr},
      {"map of the word to null", Json{{"system", nullptr}}, "system", nullptr},
      {"microphone map", Json{{"microphone", nullptr}}, "microphone", nullptr},
      {"capitalised word", "Microphone", std::nullopt,
       "unknown variant (not shown), expected `microphone` or `system`"},
      {"map of an unknown word", Json{{"SECRET", nullptr}}, std::nullopt,
       "unknown variant (not shown), expected `microphone` or `system`"},
      {"map value not null", Json{{"system", 1}}, std::nullopt,
       "invalid type: an integer, expected unit variant"},
      {"map of two words", Json{{"microphone", nullptr}, {"system", nullptr}}, std::nullopt,
       "invalid value: a map with 2 entries, expected a single key"},
      {"empty map", Json::object(), std::nullopt,
       "invalid value: a map with 0 entries, expected a single key"},
      {"number", 3, std::nullopt, "invalid type: an integer, expected a string or a map"},
      {"null", nullptr, std::nullopt, "invalid type: null, expected a string or a map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::string_view command : {"start_recording", "request_permissions"}) {
      const Payload payload = Json{{"sources", Json::array({"microphone", c.element})}};
      auto read = read_argument(command, ArgSpec{"sources", ArgKind::Sources}, payload, nullptr);
      // A bare word and a single-key map to null both reach the body as the same plain string.
      if (c.word) {
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(std::get<std::vector<std::string>>(*read),
                  (std::vector<std::string>{"microphone", *c.word}));
      } else {
        ASSERT_FALSE(read.ok());
        // Every failure gets a prefix naming the argument key and the command, followed by the
        // reader's own message.
        EXPECT_EQ(read.error(), fmt::format("invalid args `sources` for command `{}`: {}", command, c.error));
      }
    }
  }
}

}  // namespace
}  // namespace quorvel::commands
