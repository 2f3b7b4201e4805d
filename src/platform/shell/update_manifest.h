// The update manifest ("latest.json"): the newest version, its notes and date,
// and per platform the package URL and its minisign signature. No Qt; any thread.
#pragma once

#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace quorvel::shell {

inline constexpr const char* kNoEndpoints = "Updater does not have any endpoints set.";

struct UpdateInfo {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;        // the package for this platform
  std::string signature;  // base64 of the minisign signature file
};

// This machine's key in "platforms" ("linux-x86_64").
std::string update_target();

// The manifest's entry for `target`, or an error text for a malformed manifest
// or a missing platform.
Result<UpdateInfo> parse_update_manifest(const Json& manifest, const std::string& target);

// Semantic versions "1.2.3" (an optional leading "v", pre-release after "-"):
// true when `candidate` is newer than `current`. Unparsable: false.
bool is_newer_version(const std::string& candidate, const std::string& current);

}  // namespace quorvel::shell
