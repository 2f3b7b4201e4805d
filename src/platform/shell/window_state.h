// The saved size and position of each window (".window-state.json" in the
// application data folder): a JSON object keyed by window label. Which aspects
// are saved and restored is a flag set; this application uses 55 (size,
// position, maximized, decorations, fullscreen; not visibility). No Qt; any
// thread, but one writer at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "platform/file_system.h"

namespace quorvel::shell {

inline constexpr const char* kWindowStateFile = ".window-state.json";

enum WindowStateFlag : std::uint32_t {
  kStateSize = 1,
  kStatePosition = 2,
  kStateMaximized = 4,
  kStateVisible = 8,
  kStateDecorations = 16,
  kStateFullscreen = 32,
};
inline constexpr std::uint32_t kWindowStateFlags = 55;

struct WindowState {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int prev_x = 0;
  int prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

Json window_state_to_json(const WindowState& state);
// A record with a missing or mistyped member is refused (none).
std::optional<WindowState> window_state_from_json(const Json& value);

// Every well-formed record of the file; empty when it is missing or unreadable.
std::map<std::string, WindowState> load_window_states(const std::filesystem::path& file);
// Writes the whole map through "<name>.tmp" and a rename, durably.
Status<> save_window_states(const std::filesystem::path& file,
                            const std::map<std::string, WindowState>& states,
                            platform::FileSystem& files = platform::posix_file_system());

}  // namespace quorvel::shell
