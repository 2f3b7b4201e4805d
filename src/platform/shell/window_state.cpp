/*
 * Converts window states to and from JSON and stores the map of them in one file. Loading skips
 * bad records one by one instead of failing. Saving writes the whole map through a temporary file
 * and FileSystem::replace_atomically.
 */
#include "platform/shell/window_state.h"

#include <fstream>
#include <system_error>

namespace quorvel::shell {

// All ten fields are always written; the flag set is not applied here.
Json window_state_to_json(const WindowState& s) {
  Json j = Json::object();
  j["width"] = s.width;
  j["height"] = s.height;
  j["x"] = s.x;
  j["y"] = s.y;
  j["prev_x"] = s.prev_x;
  j["prev_y"] = s.prev_y;
  j["maximized"] = s.maximized;
  j["visible"] = s.visible;
  j["decorated"] = s.decorated;
  j["fullscreen"] = s.fullscreen;
  return j;
}

std::optional<WindowState> window_state_from_json(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  WindowState s;
  auto integer = [&](const char* key, int& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<int>();
    return true;
  };
  auto boolean = [&](const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  // A single missing or mistyped member refuses the whole record.
  if (!integer("width", s.width) || !integer("height", s.height) || !integer("x", s.x) ||
      !integer("y", s.y) || !integer("prev_x", s.prev_x) || !integer("prev_y", s.prev_y) ||
      !boolean("maximized", s.maximized) || !boolean("visible", s.visible) ||
      !boolean("decorated", s.decorated) || !boolean("fullscreen", s.fullscreen)) {
    return std::nullopt;
  }
  // A zero or negative size is refused, even when every member is present.
  if (s.width <= 0 || s.height <= 0) return std::nullopt;
  return s;
}

std::map<std::string, WindowState> load_window_states(const std::filesystem::path& file) {
  std::map<std::string, WindowState> out;
  std::ifstream in(file, std::ios::binary);
  if (!in) return out;
  // Parsed without exceptions, so a malformed file gives an empty map.
  Json j = Json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Each bad record is skipped on its own, and the rest are kept.
    if (auto s = window_state_from_json(it.value())) out.emplace(it.key(), *s);
  }
  return out;
}

Status<> save_window_states(const std::filesystem::path& file,
                            const std::map<std::string, WindowState>& states, platform::FileSystem& files) {
  Json j = Json::object();
  for (const auto& [label, s] : states) j[label] = window_state_to_json(s);
  std::error_code ec;
  // A failure here is ignored; it shows up as a failed write below.
  std::filesystem::create_directories(file.parent_path(), ec);
  const auto tmp = file.parent_path() / (file.filename().string() + ".tmp");
  // A failed folder sync still counts: the new file is complete under its name.
  auto replaced = files.replace_atomically(tmp, file, j.dump(), {.mode = 0666});
  // Only failures other than a folder sync are errors; at_rename tells a failed rename apart from
  // a failed write of the temporary file.
  if (replaced || replaced.error().only_folder_sync) return {};
  if (!replaced.error().at_rename) return Err("cannot write " + tmp.string());
  return Err("cannot replace " + file.string());
}

}  // namespace quorvel::shell
