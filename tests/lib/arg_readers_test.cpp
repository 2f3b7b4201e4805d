/*
 * Tests decode_enqueue_request, which turns a command argument into an object with eight fields in
 * a fixed order. It accepts an object with named keys or an array whose elements map to the fields
 * by position. On bad input it returns one error text, and the cases fix which error is reported
 * when several apply.
 */
#include "lib/arg_readers.h"

#include <gtest/gtest.h>

namespace quorvel::commands {
namespace {

struct RequestCase {
  const char* name;
  Json value;
  // A null pointer means the case must decode. Otherwise the text is the exact error expected.
  const char* error;  // null: decodes
};

TEST(EnqueueRequestDecoding, FieldChecksAndMessages) {
  // Every field is present here. The helpers below either remove keys from this object or replace
  // one value.
  const Json full = {{"meetingId", "m"}, {"projectId", "p"},    {"userId", "u"},   {"filePath", "f"},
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
  // mimeType and displayName may be absent or null, while authToken must be a string. Missing
  // fields are reported in declared order, and type errors are reported before missing fields.
  // Among several type errors, the one under the key first in byte order wins: "authToken" comes
  // before "userId". An array of seven or eight elements is accepted, and six or nine are refused
  // with different texts.
  const RequestCase cases[] = {
      {"all fields", full, nullptr},
      {"optional fields absent", without({"mimeType", "displayName"}), nullptr},
      {"mimeType null", with("mimeType", nullptr), nullptr},
      {"empty strings are values", with("meetingId", ""), nullptr},
      {"unknown keys are ignored", with("extra", 5), nullptr},
      {"authToken null", with("authToken", nullptr), "invalid type: null, expected a string"},
      {"userId and authToken missing: declared order", without({"userId", "authToken"}), "missing field `userId`"},
      {"authToken missing", without({"authToken"}), "missing field `authToken`"},
      {"type errors before missing fields", [&] {
         Json j = without({"meetingId"});
         j["projectId"] = 1;
         return j;
       }(),
       "invalid type: an integer, expected a string"},
      {"type errors in byte order of the key names", [&] {
         Json j = full;
         j["userId"] = true;     // last by name
         j["authToken"] = 1.5;  // first by name
         return j;
       }(),
       "invalid type: a floating-point number, expected a string"},
      {"displayName not a string", with("displayName", Json::array()), "invalid type: a sequence, expected a string"},
      {"not an object", Json("SECRET"), "invalid type: a string, expected struct EnqueueRequest"},
      {"null", Json(nullptr), "invalid type: null, expected struct EnqueueRequest"},
      {"array of 8", Json::array({"m", "p", "u", "f", "n", nullptr, "t", "d"}), nullptr},
      {"array of 7", Json::array({"m", "p", "u", "f", "n", "audio/ogg", "t"}), nullptr},
      {"array of 6", Json::array({"m", "p", "u", "f", "n", nullptr}),
       "invalid length 6, expected struct EnqueueRequest with 8 elements"},
      {"array of 9", Json::array({"m", "p", "u", "f", "n", nullptr, "t", "d", "x"}),
       "invalid length 9, expected fewer elements in array"},
      {"array element of the wrong type", Json::array({"m", 2, "u"}), "invalid type: an integer, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_enqueue_request(c.value);
    if (c.error == nullptr) {
      ASSERT_TRUE(decoded.ok()) << decoded.error();
      std::vector<std::string> keys;
      // Whatever the input order or form, the decoded object holds all eight keys in declared
      // order.
      for (const auto& [k, v] : decoded->items()) keys.push_back(k);
      EXPECT_EQ(keys, (std::vector<std::string>{"meetingId", "projectId", "userId", "filePath", "fileName",
                                                "mimeType", "authToken", "displayName"}));
    } else {
      ASSERT_FALSE(decoded.ok());
      EXPECT_EQ(decoded.error(), c.error);
    }
  }
}

TEST(EnqueueRequestDecoding, PositionalFormMapsToNamedFields) {
  auto decoded = decode_enqueue_request(Json::array({"m", "p", "u", "f", "n", "audio/ogg", "t"}));
  ASSERT_TRUE(decoded.ok());
  // The sixth element becomes mimeType and the seventh authToken. With only seven elements,
  // displayName is present as null.
  EXPECT_EQ((*decoded)["mimeType"], "audio/ogg");
  EXPECT_EQ((*decoded)["authToken"], "t");
  EXPECT_TRUE((*decoded)["displayName"].is_null());
}

}  // namespace
}  // namespace quorvel::commands
