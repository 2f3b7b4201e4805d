/*
 * Converts the recording command values to and from JSON. The enums get wire names, the object
 * builders insert keys in struct field order, and a reader accepts an audio source as a plain
 * string or a single-key object. Optional fields are written as JSON null when absent rather than
 * left out. platform_info_json reads the OS environment variable on every call and drops it unless
 * it passes a UTF-8 check.
 */
#include "audio/recording_types.h"

#include <fmt/format.h>

#include <cstdlib>

namespace quorvel::audio {

// Any value other than Microphone is named as system.
std::string_view wire_name(AudioSource s) { return s == AudioSource::Microphone ? "microphone" : "system"; }
std::string_view debug_name(AudioSource s) { return s == AudioSource::Microphone ? "Microphone" : "System"; }

// For example, {Microphone, System} gives "[Microphone, System]", and an empty list gives "[]".
std::string debug_list(const std::vector<AudioSource>& sources) {
  std::string out = "[";
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (i) out += ", ";
    out += debug_name(sources[i]);
  }
  return out + "]";
}

namespace {
std::optional<AudioSource> source_from_name(const std::string& name) {
  if (name == "microphone") return AudioSource::Microphone;
  if (name == "system") return AudioSource::System;
  return std::nullopt;
}
std::string unknown_variant(const std::string& name) {
  return fmt::format("unknown variant `{}`, expected `microphone` or `system`", name);
}
}  // namespace

Result<AudioSource, std::string> parse_audio_source(const Json& value) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (auto s = source_from_name(name)) return *s;
    return Err(unknown_variant(name));
  }
  if (value.is_object()) {
    // This accepts the tagged form {"system": null}. {} or two keys fail here, and an unknown key
    // fails before its value is looked at. {"system": 1} fails as not a unit variant.
    if (value.size() != 1) return Err(std::string("invalid value: expected a map with a single key"));
    auto first = value.begin();
    const std::string& name = first.key();
    const Json& member = first.value();
    auto s = source_from_name(name);
    if (!s) return Err(unknown_variant(name));
    if (!member.is_null()) return Err(std::string("invalid type: expected unit variant"));
    return *s;
  }
  return Err(std::string("invalid type: expected a string or a map"));
}

Result<std::vector<AudioSource>, std::string> parse_audio_sources(const Json& value) {
  if (!value.is_array()) return Err(std::string("invalid type: expected a sequence"));
  std::vector<AudioSource> out;
  // The first bad element ends parsing with its error, and an empty array yields an empty list.
  for (const auto& element : value) {
    auto s = parse_audio_source(element);
    if (!s) return Err(s.error());
    out.push_back(*s);
  }
  return out;
}

std::string_view wire_name(RecordingStatus s) {
  switch (s) {
    case RecordingStatus::Idle:
      return "idle";
    case RecordingStatus::RequestingPermission:
      return "requesting_permission";
    case RecordingStatus::Recording:
      return "recording";
    case RecordingStatus::Paused:
      return "paused";
    case RecordingStatus::Stopped:
      return "stopped";
    case RecordingStatus::Error:
      return "error";
  }
  // Reached only for a value outside the listed enumerators, which is then reported as "idle".
  return "idle";
}

std::string_view wire_name(PermissionValue v) {
  switch (v) {
    case PermissionValue::Granted:
      return "granted";
    case PermissionValue::Denied:
      return "denied";
    case PermissionValue::Prompt:
      return "prompt";
    case PermissionValue::Unavailable:
      return "unavailable";
  }
  // As above, a value outside the enumerators is reported as "granted".
  return "granted";
}

Json to_json(const PermissionState& p) {
  Json j = Json::object();
  j["microphone"] = wire_name(p.microphone);
  j["system_audio"] = wire_name(p.system_audio);
  return j;
}

namespace {
template <class T>
Json optional_json(const std::optional<T>& v) {
  // A missing value still writes its key, with null, so every listed key is present in the output.
  return v ? Json(*v) : Json(nullptr);
}
}  // namespace

Json to_json(const RecordingProgress& p) {
  Json j = Json::object();
  j["duration"] = p.duration;
  j["estimatedSizeKb"] = p.estimated_size_kb;
  j["durationWarning"] = optional_json(p.duration_warning);
  j["lastAutoSaveTime"] = optional_json(p.last_auto_save_time);
  return j;
}

Json to_json(const RecordingMetadata& m) {
  Json j = Json::object();
  j["duration"] = m.duration;
  j["sampleRate"] = m.sample_rate;
  j["channels"] = m.channels;
  j["format"] = m.format;
  j["hasSystemAudio"] = m.has_system_audio;
  j["fileSizeBytes"] = m.file_size_bytes;
  return j;
}

Json to_json(const RecordingResult& r) {
  Json j = Json::object();
  j["data"] = r.data;
  j["isFilePath"] = r.is_file_path;
  j["metadata"] = to_json(r.metadata);
  return j;
}

Json to_json(const RecoveryInfo& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["projectId"] = optional_json(r.project_id);
  j["duration"] = r.duration;
  j["savedAt"] = r.saved_at;
  j["chunkCount"] = r.chunk_count;
  return j;
}

Json to_json(const std::optional<RecoveryInfo>& r) { return r ? to_json(*r) : Json(nullptr); }

Json recording_capabilities_json() {
  Json j = Json::object();
  j["hasMicrophone"] = true;
  j["hasSystemAudio"] = true;
  j["canPause"] = true;
  j["maxDurationSeconds"] = MAX_RECORDING_SECONDS;
  j["supportedFormats"] = Json::array({"audio/ogg"});
  j["limitations"] = Json::array();
  return j;
}

namespace {
bool valid_utf8(const std::string& s) {
  // Any string whose dump throws Json::exception counts as invalid here.
  try {
    (void)Json(s).dump();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}
}  // namespace

Json platform_info_json() {
  std::string version;
  // version stays empty when OS is unset or fails the check.
  if (const char* os = std::getenv("OS"); os && valid_utf8(os)) version = os;
  Json j = Json::object();
  j["platform"] = PLATFORM_ID;
  // displayName and the support flags are fixed and do not depend on the environment.
  j["displayName"] = "Windows";
  j["version"] = version;
  j["isFullySupported"] = true;
  j["isPartiallySupported"] = true;
  j["limitations"] = Json::array();
  return j;
}

}  // namespace quorvel::audio
