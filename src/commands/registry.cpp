/*
 * Concatenates every area's rows in a fixed order (recording, library, upload, transcription,
 * sign-in), moving each area's rows onto the end; the upload rows take no dependencies.
 */
#include "commands/registry.h"

#include <iterator>

#include "commands/upload.h"

namespace quorvel::commands {

std::vector<Command> page_commands(AreaDeps deps) {
  std::vector<Command> rows;
  auto add = [&rows](std::vector<Command> area) {
    rows.insert(rows.end(), std::make_move_iterator(area.begin()), std::make_move_iterator(area.end()));
  };
  add(recording_commands(std::move(deps.recording)));
  add(library_commands(std::move(deps.library)));
  add(upload_commands());
  add(transcribe_commands(std::move(deps.transcribe)));
  add(auth_commands(std::move(deps.auth)));
  return rows;
}

}  // namespace quorvel::commands
