/*
 * Turns the JSON arguments of an IPC call into typed ArgValues, one ArgSpec at a time, and builds
 * the error texts the caller returns. read_argument is the entry point: it refuses byte payloads,
 * hands plugin and secret-store kinds to their own readers, resolves progress channels through the
 * caller's resolver and sends every other kind to read_value. read_value checks JSON type and
 * range per kind, and decode_enqueue_request accepts the request as an object or a positional
 * array. Each failure comes back as a string naming the key and the command.
 */
#include "commands/arg_readers.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace quorvel::commands {
namespace {

// The order of these words is the order they appear in in error texts.
constexpr std::array<std::string_view, 2> kSourceWords{"microphone", "system"};
constexpr std::array<std::string_view, 3> kRetentionWords{"keep_until_deleted", "days_30",
                                                          "after_upload_and_transcription"};

// Gives for example "invalid type: a map, expected a string".
std::string invalid_type(const Json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_type(found), expected);
}

std::string out_of_range(std::string_view expected) {
  return fmt::format("invalid value: an integer out of range, expected {}", expected);
}

// Lists the allowed words the way a JSON reader does ("`a` or `b`", "one of
// `a`, `b`, `c`"). The word that was sent is not repeated.
template <std::size_t N>
std::string unknown_variant(const std::array<std::string_view, N>& words) {
  // N is fixed at compile time: two words give "`microphone` or `system`", three give "one of "
  // followed by the words in backticks, separated by commas.
  std::string expected;
  if (N == 2) {
    expected = fmt::format("`{}` or `{}`", words[0], words[1]);
  } else {
    expected = "one of ";
    for (std::size_t i = 0; i < N; ++i) {
      if (i) expected += ", ";
      expected += fmt::format("`{}`", words[i]);
    }
  }
  return fmt::format("unknown variant (not shown), expected {}", expected);
}

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& words, const std::string& value) {
  return std::find(words.begin(), words.end(), value) != words.end();
}

// One audio source: the word itself ("system"), or a map whose single member
// is the word with null as its value ({"system": null}); the word either way.
Result<std::string> read_source_word(const Json& v) {
  if (v.is_string()) {
    auto word = v.get<std::string>();
    if (!is_one_of(kSourceWords, word)) return Err(unknown_variant(kSourceWords));
    return word;
  }
  // Only a one-member map counts: {} or two members fail with the count, and {"system": 1} fails
  // as the wrong type.
  if (v.is_object()) {
    if (v.size() != 1)
      return Err(fmt::format("invalid value: a map with {} entries, expected a single key", v.size()));
    const auto member = v.begin();
    if (!is_one_of(kSourceWords, member.key())) return Err(unknown_variant(kSourceWords));
    if (!member.value().is_null()) return Err(invalid_type(member.value(), "unit variant"));
    return member.key();
  }
  return Err(invalid_type(v, "a string or a map"));
}

// An integer JSON value in [0, max], or the reader's reason.
Result<std::uint64_t> read_unsigned(const Json& v, std::uint64_t max, std::string_view expected) {
  // The parser stores non-negative integers as unsigned and negatives as signed, so both forms are
  // checked; floats, even 3.0, and other types fail with invalid_type, while 4294967296 or -1 for
  // u32 give the out-of-range text.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > max) return Err(out_of_range(expected));
    return n;
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > max) return Err(out_of_range(expected));
    return static_cast<std::uint64_t>(n);
  }
  return Err(invalid_type(v, expected));
}

Result<ArgValue> read_value(ArgKind kind, const Json& v) {
  switch (kind) {
    case ArgKind::Text:
      if (!v.is_string()) return Err(invalid_type(v, "a string"));
      return ArgValue(v.get<std::string>());
    case ArgKind::OptText:
      // null reads as an empty optional; a missing key is handled in read_argument.
      if (v.is_null()) return ArgValue(std::optional<std::string>());
      if (!v.is_string()) return Err(invalid_type(v, "a string"));
      return ArgValue(std::optional<std::string>(v.get<std::string>()));
    case ArgKind::Sources: {
      if (!v.is_array()) return Err(invalid_type(v, "a sequence"));
      std::vector<std::string> sources;
      sources.reserve(v.size());
      // The first invalid element stops the read with its reason; an empty array gives an empty
      // list.
      for (const auto& element : v) {
        auto word = read_source_word(element);
        if (!word) return Err(word.error());
        sources.push_back(std::move(word).value());
      }
      return ArgValue(std::move(sources));
    }
    case ArgKind::U32: {
      auto n = read_unsigned(v, std::numeric_limits<std::uint32_t>::max(), "u32");
      if (!n) return Err(n.error());
      return ArgValue(static_cast<std::uint32_t>(*n));
    }
    case ArgKind::Bytes: {
      if (!v.is_array()) return Err(invalid_type(v, "a sequence"));
      std::vector<std::uint8_t> bytes;
      bytes.reserve(v.size());
      for (const auto& element : v) {
        // Each element must be an integer 0..255; 256 or -1 fail with the u8 out-of-range text.
        auto n = read_unsigned(element, 255, "u8");
        if (!n) return Err(n.error());
        bytes.push_back(static_cast<std::uint8_t>(*n));
      }
      return ArgValue(std::move(bytes));
    }
    case ArgKind::Retention: {
      if (!v.is_string()) return Err(invalid_type(v, "a string"));
      auto word = v.get<std::string>();
      if (!is_one_of(kRetentionWords, word)) return Err(unknown_variant(kRetentionWords));
      return ArgValue(std::move(word));
    }
    case ArgKind::Request: {
      auto request = decode_enqueue_request(v);
      if (!request) return Err(request.error());
      return ArgValue(std::move(request).value());
    }
    case ArgKind::Channel:
    case ArgKind::PluginText:
    case ArgKind::PluginExitCode:
    case ArgKind::VaultText:
    case ArgKind::VaultName:
    case ArgKind::VaultBytes:
    case ArgKind::VaultSecretText:
    case ArgKind::VaultSecretBytes:
      break;  // read by read_argument, which has the key and the payload
  }
  return Err(std::string("unsupported argument kind"));
}

// The fields of EnqueueRequest in declared order (the positional order too).
struct RequestField {
  std::string_view key;
  bool required;
};
// Array payloads are matched to these entries by index, so reordering them changes which element
// fills which field.
constexpr std::array<RequestField, 8> kRequestFields{{
    {"meetingId", true},
    {"projectId", true},
    {"userId", true},
    {"filePath", true},
    {"fileName", true},
    {"mimeType", false},
    {"authToken", true},
    {"displayName", false},
}};

// Required fields take only strings; optional fields also take null.
bool field_value_ok(const RequestField& field, const Json& v) {
  return v.is_string() || (!field.required && v.is_null());
}

bool is_plugin_kind(ArgKind kind) { return kind == ArgKind::PluginText || kind == ArgKind::PluginExitCode; }

bool is_vault_kind(ArgKind kind) {
  switch (kind) {
    case ArgKind::VaultText:
    case ArgKind::VaultName:
    case ArgKind::VaultBytes:
    case ArgKind::VaultSecretText:
    case ArgKind::VaultSecretBytes:
      return true;
    default:
      return false;
  }
}

// The shell's plugin arguments: a string that is anything else is refused
// with one text; an exit code that is not an integer reads as 0.
Result<ArgValue> read_plugin_value(std::string_view command, const ArgSpec& spec, const Json& body) {
  const Json* value = nullptr;
  if (body.is_object()) {
    auto it = body.find(spec.key);
    if (it != body.end()) value = &*it;
  }
  if (spec.kind == ArgKind::PluginExitCode) {
    // A missing key, a non-object body or any non-integer value yields 0 rather than an error.
    if (value == nullptr || !value->is_number_integer()) return ArgValue(std::int64_t{0});
    return ArgValue(static_cast<std::int64_t>(value->get<int>()));
  }
  // A missing key and a wrong type give the same text.
  if (value == nullptr || !value->is_string())
    return Err(argument_error(spec.key, command, "expected a string"));
  return ArgValue(value->get<std::string>());
}

// An array of integers 0..255, or none.
std::optional<std::vector<std::uint8_t>> vault_byte_array(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const Json& b : v) {
    // Any element that is not an integer in 0..255 rejects the whole array; an empty array gives
    // no bytes.
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
      return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
  }
  return out;
}

// The secret store's arguments: the payload must be an object and null is
// as good as absent.
Result<ArgValue> read_vault_value(std::string_view command, const ArgSpec& spec, const Json& body) {
  // A body that is not an object is refused with a command-level text rather than one naming the
  // key.
  if (!body.is_object())
    return Err(fmt::format("invalid args for command `{}`: expected an object", command));
  auto it = body.find(spec.key);
  // null counts as missing here, so no secret-store argument is optional.
  if (it == body.end() || it->is_null())
    return Err(fmt::format("command {} missing required key {}", command, spec.key));
  const Json& v = *it;
  auto invalid = [&](std::string_view why) -> Result<ArgValue> {
    return Err(argument_error(spec.key, command, why));
  };
  switch (spec.kind) {
    case ArgKind::VaultText:
      if (!v.is_string()) return invalid("expected a string");
      return ArgValue(v.get<std::string>());
    case ArgKind::VaultSecretText: {
      if (!v.is_string()) return invalid("expected a string");
      const auto& text = v.get_ref<const std::string&>();
      // The text's bytes are copied into a shared SecretBytes, so the secret is handed on as
      // bytes.
      return ArgValue(std::make_shared<SecretBytes>(std::vector<std::uint8_t>(text.begin(), text.end())));
    }
    case ArgKind::VaultName: {
      // A name may come as a string or as a byte array; either way it ends as a string of those
      // bytes.
      if (v.is_string()) return ArgValue(v.get<std::string>());
      auto raw = vault_byte_array(v);
      if (!raw) return invalid("expected a string or an array of bytes");
      return ArgValue(std::string(raw->begin(), raw->end()));
    }
    case ArgKind::VaultBytes: {
      auto raw = vault_byte_array(v);
      if (!raw) return invalid("expected an array of bytes");
      return ArgValue(std::move(*raw));
    }
    case ArgKind::VaultSecretBytes: {
      auto raw = vault_byte_array(v);
      if (!raw) return invalid("expected an array of bytes");
      return ArgValue(std::make_shared<SecretBytes>(std::move(*raw)));
    }
    default:
      break;
  }
  return Err(std::string("unsupported argument kind"));
}

}  // namespace

std::string_view describe_json_type(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a floating-point number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "a sequence";
    case Json::value_t::object:
      return "a map";
    case Json::value_t::binary:
      return "bytes";
    // A discarded value, the result of a failed non-throwing parse, falls through to the generic
    // text.
    case Json::value_t::discarded:
      break;
  }
  return "a value";
}

// For example ("id", "start", "expected a string") gives "invalid args `id` for command `start`:
// expected a string".
std::string argument_error(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string state_error(std::string_view field, std::string_view command) {
  return fmt::format(
      "state not managed for field `{}` on command `{}`. You must call `.manage()` before using this command",
      field, command);
}

Result<Json> decode_enqueue_request(const Json& value) {
  Json request = Json::object();
  if (value.is_object()) {
    // Keys are examined in the byte order of their names; the first one whose
    // value has the wrong type is reported.
    std::array<RequestField, 8> by_name = kRequestFields;
    // Every present key is type-checked before any missing field is reported, so {"userId": 5}
    // fails as a wrong type, not as a missing meetingId; sorted, the order is authToken,
    // displayName, fileName, filePath, meetingId, mimeType, projectId, userId.
    std::sort(by_name.begin(), by_name.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    for (const auto& field : by_name) {
      auto it = value.find(field.key);
      if (it != value.end() && !field_value_ok(field, *it)) return Err(invalid_type(*it, "a string"));
    }
    // The output is built in declared order because Json keeps insertion order; absent optional
    // fields become null and unlisted keys are dropped.
    for (const auto& field : kRequestFields) {
      auto it = value.find(field.key);
      if (it == value.end()) {
        if (field.required) return Err(fmt::format("missing field `{}`", field.key));
        request[std::string(field.key)] = nullptr;
      } else {
        request[std::string(field.key)] = *it;
      }
    }
    return request;
  }
  if (value.is_array()) {
    const std::size_t n = value.size();
    for (std::size_t i = 0; i < kRequestFields.size(); ++i) {
      const auto& field = kRequestFields[i];
      // A short array passes while only optional fields are missing: 7 elements leave displayName
      // null, but 5 elements reach authToken at index 6 and fail with the length text.
      if (i >= n) {
        if (field.required) {
          return Err(fmt::format("invalid length {}, expected struct EnqueueRequest with 8 elements", n));
        }
        request[std::string(field.key)] = nullptr;
        continue;
      }
      if (!field_value_ok(field, value[i])) return Err(invalid_type(value[i], "a string"));
      request[std::string(field.key)] = value[i];
    }
    // Checked after the loop, so with 9 elements the first 8 are type-checked before the surplus
    // is reported.
    if (n > kRequestFields.size()) {
      return Err(fmt::format("invalid length {}, expected fewer elements in array", n));
    }
    return request;
  }
  return Err(invalid_type(value, "struct EnqueueRequest"));
}

Result<ArgValue> read_argument(std::string_view command, const ArgSpec& spec, const Payload& payload,
                               const ChannelResolver& resolve_channel) {
  auto fail = [&](std::string_view reason) -> Result<ArgValue> {
    return Err(argument_error(spec.key, command, reason));
  };
  // A raw byte payload has no keys, so no argument can be read from it.
  if (std::holds_alternative<std::vector<std::uint8_t>>(payload)) {
    return fail(fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                            command, spec.key));
  }
  const Json& body = std::get<Json>(payload);
  // These kinds are dispatched before the key lookup because their readers handle missing keys and
  // null their own way.
  if (is_plugin_kind(spec.kind)) return read_plugin_value(command, spec, body);
  if (is_vault_kind(spec.kind)) return read_vault_value(command, spec, body);
  const Json* value = nullptr;
  if (body.is_object()) {
    auto it = body.find(spec.key);
    if (it != body.end()) value = &*it;
  }
  // A missing key, or a body that is not an object, fails for every remaining kind except OptText,
  // which becomes an empty optional.
  if (value == nullptr) {
    if (spec.kind == ArgKind::OptText) return ArgValue(std::optional<std::string>());
    return fail(fmt::format("command {} missing required key {}", command, spec.key));
  }
  // Channel values are not decoded here: the resolver turns the JSON reference into a sender, and
  // both its error and an empty sender are reported under this key.
  if (spec.kind == ArgKind::Channel) {
    if (!resolve_channel) return fail("this call carries no progress channels");
    auto sender = resolve_channel(*value);
    if (!sender) return fail(sender.error());
    if (!*sender) return fail("invalid progress channel reference");
    return ArgValue(std::move(sender).value());
  }
  // The reason from read_value is wrapped by fail with the key and command.
  auto decoded = read_value(spec.kind, *value);
  if (!decoded) return fail(decoded.error());
  return decoded;
}

std::string_view arg_kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
      return "text";
    case ArgKind::OptText:
      return "text?";
    case ArgKind::Sources:
      return "sources";
    case ArgKind::U32:
      return "u32";
    case ArgKind::Bytes:
      return "bytes";
    case ArgKind::Retention:
      return "retention";
    case ArgKind::Request:
      return "request";
    case ArgKind::Channel:
      return "channel";
    case ArgKind::PluginText:
      return "plugin text";
    case ArgKind::PluginExitCode:
      return "exit code";
    case ArgKind::VaultText:
      return "vault text";
    case ArgKind::VaultName:
      return "vault name";
    case ArgKind::VaultBytes:
      return "vault bytes";
    case ArgKind::VaultSecretText:
      return "vault secret text";
    case ArgKind::VaultSecretBytes:
      return "vault secret bytes";
  }
  // Reached only for a value outside the named kinds.
  return "?";
}

}  // namespace quorvel::commands
