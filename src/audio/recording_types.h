// The values the recording commands exchange with the page, each with its
// exact JSON form (compact, keys in the order written here; the page reads
// them key by key). Only AudioSource is ever read back from the page.
// Plain value types; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace quorvel::audio {

inline constexpr std::uint32_t MAX_RECORDING_SECONDS = 14400;
inline constexpr std::uint32_t OUTPUT_SAMPLE_RATE = 16000;
inline constexpr std::uint32_t MIX_SAMPLE_RATE = 48000;

enum class AudioSource : std::uint8_t { Microphone, System };

std::string_view wire_name(AudioSource s);   // "microphone" / "system"
std::string_view debug_name(AudioSource s);  // "Microphone" / "System"
// "[Microphone, System]": the list form of the start log line.
std::string debug_list(const std::vector<AudioSource>& sources);
// Reads one element of a `sources` list: "microphone" / "system", or an object
// with exactly that one member whose value is null. The error text says why not.
Result<AudioSource, std::string> parse_audio_source(const Json& value);
// Reads a whole `sources` array.
Result<std::vector<AudioSource>, std::string> parse_audio_sources(const Json& value);

enum class RecordingStatus : std::uint8_t {
  Idle = 0,
  RequestingPermission = 1,
  Recording = 2,
  Paused = 3,
  Stopped = 4,
  Error = 5,
};
std::string_view wire_name(RecordingStatus s);
inline bool is_live(RecordingStatus s) {
  return s == RecordingStatus::Recording || s == RecordingStatus::Paused;
}

enum class PermissionValue : std::uint8_t { Granted = 0, Denied = 1, Prompt = 2, Unavailable = 3 };
std::string_view wire_name(PermissionValue v);

struct PermissionState {
  PermissionValue microphone = PermissionValue::Granted;
  PermissionValue system_audio = PermissionValue::Granted;
};
Json to_json(const PermissionState& p);

struct RecordingProgress {
  std::uint32_t duration = 0;
  std::uint32_t estimated_size_kb = 0;
  std::optional<std::string> duration_warning;
  std::optional<std::int64_t> last_auto_save_time;
};
Json to_json(const RecordingProgress& p);

struct RecordingMetadata {
  std::uint32_t duration = 0;
  std::uint32_t sample_rate = OUTPUT_SAMPLE_RATE;
  std::uint8_t channels = 1;
  std::string format = "audio/ogg";
  bool has_system_audio = false;
  std::uint64_t file_size_bytes = 0;
};
Json to_json(const RecordingMetadata& m);

struct RecordingResult {
  std::string data;  // absolute path of the written file
  bool is_file_path = true;
  RecordingMetadata metadata;
};
Json to_json(const RecordingResult& r);

struct RecoveryInfo {
  std::string id;
  std::optional<std::string> project_id;
  std::uint32_t duration = 0;
  std::int64_t saved_at = 0;
  std::uint32_t chunk_count = 0;
  bool operator==(const RecoveryInfo&) const = default;
};
Json to_json(const RecoveryInfo& r);
Json to_json(const std::optional<RecoveryInfo>& r);  // null when absent

// The constant answer of get_capabilities.
Json recording_capabilities_json();

// The platform identifier the page also uses for this desktop build.
inline constexpr const char* PLATFORM_ID = "desktop-windows";
// get_platform_info; reads the environment variable OS on every call.
Json platform_info_json();

}  // namespace quorvel::audio
