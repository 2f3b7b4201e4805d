// Where private mode stands on this computer: support (never, in this build),
// the catalogue models on disk, the free space of the models' volume and the
// download and transcription flags. Looks at the disk and the flags afresh on
// every call; creates the models folder as a side effect. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/json.h"
#include "transcribe/disk_space.h"
#include "transcribe/models.h"
#include "transcribe/private_mode_flags.h"

namespace quorvel::transcribe {

struct PrivateModeStatus {
  bool supported = false;
  std::vector<SpeakerModelStatus> models;
  bool models_installed = false;
  std::uint64_t models_bytes = 0;
  std::optional<std::uint64_t> free_disk_bytes;  // none: folder not creatable or space not known
  bool downloading = false;
  bool transcribing = false;
};

// {"supported", "models", "modelsInstalled", "modelsBytes", "freeDiskBytes",
//  "downloading", "transcribing"}
Json to_json(const PrivateModeStatus& status);

PrivateModeStatus private_mode_status(ModelCatalogue catalogue, const std::filesystem::path& models_dir,
                                      DiskSpace& disk, const PrivateModeFlags& flags);

// The body of delete_speaker_models: holds both flags (download flag first)
// while it removes the model files; "busy" when either is already held.
Result<std::uint64_t, PrivateModeError> delete_speaker_models(ModelCatalogue catalogue,
                                                              const std::filesystem::path& models_dir,
                                                              PrivateModeFlags& flags);

}  // namespace quorvel::transcribe
