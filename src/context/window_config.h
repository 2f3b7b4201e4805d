// WindowConfig: how the shell creates one window of the configuration (the
// window "main"). Plain data compiled from config/app.json; keys that the
// configuration leaves out keep the defaults below. Sizes and positions are
// logical pixels; an absent optional means "not set" (no limit, the shell's
// own choice).
#pragma once

#include <optional>
#include <string>

#include "base/json.h"
#include "context/window_config_keys.h"

namespace quorvel::context {

#define QUORVEL_WINDOW_TYPE_BOOL bool
#define QUORVEL_WINDOW_TYPE_NUM double
#define QUORVEL_WINDOW_TYPE_STR std::string
#define QUORVEL_WINDOW_TYPE_OPT_NUM std::optional<double>
#define QUORVEL_WINDOW_TYPE_OPT_BOOL std::optional<bool>
#define QUORVEL_WINDOW_TYPE_OPT_STR std::optional<std::string>
#define QUORVEL_WINDOW_TYPE_OPT_JSON std::optional<Json>
#define QUORVEL_WINDOW_MEMBER(kind, member, key, ...) QUORVEL_WINDOW_TYPE_##kind member{__VA_ARGS__};

struct WindowConfig {
  QUORVEL_WINDOW_KEYS(QUORVEL_WINDOW_MEMBER)

  // Number of keys of the configuration format.
  static constexpr int kKeyCount = 61;

  // The effective configuration keyed by the format's camelCase names, in
  // format order; absent optionals are left out.
  Json to_json() const;
};

#undef QUORVEL_WINDOW_MEMBER

}  // namespace quorvel::context
