/*
 * Builds the JSON form of a WindowConfig by expanding the key list once per key. It also checks at
 * compile time that the number of entries in that list equals kKeyCount.
 */
#include "context/window_config.h"

namespace quorvel::context {
namespace {

template <class T>
void put(Json& out, const char* key, const T& value) {
  out[key] = value;
}
// For std::optional members, overload resolution picks this more specialized overload, so an unset
// optional adds no key at all.
template <class T>
void put(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

}  // namespace

Json WindowConfig::to_json() const {
  Json out = Json::object();
// The default value in each entry's trailing arguments is ignored here; only the member and its
// key name are used.
#define QUORVEL_WINDOW_PUT(kind, member, key, ...) put(out, key, member);
  QUORVEL_WINDOW_KEYS(QUORVEL_WINDOW_PUT)
#undef QUORVEL_WINDOW_PUT
  return out;
}

}  // namespace quorvel::context

namespace quorvel::context {
// Each entry expands to "+1", so "0 +1 +1 +1" counts a three-entry list as 3. Adding a key without
// raising kKeyCount fails the build.
#define QUORVEL_WINDOW_COUNT(...) +1
static_assert(0 QUORVEL_WINDOW_KEYS(QUORVEL_WINDOW_COUNT) == WindowConfig::kKeyCount,
              "the window configuration format has 61 keys");
#undef QUORVEL_WINDOW_COUNT
}  // namespace quorvel::context
