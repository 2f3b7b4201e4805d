/*
 * Builds the private-mode status from the disk and the shared flags, and runs model deletion while
 * holding both busy flags, so it cannot overlap a download or a transcription.
 */
#include "transcribe/private_mode_status.h"

#include <algorithm>
#include <system_error>

namespace quorvel::transcribe {

Json to_json(const PrivateModeStatus& status) {
  Json models = Json::array();
  for (const SpeakerModelStatus& row : status.models) models.push_back(to_json(row));
  Json json = Json::object();
  json["supported"] = status.supported;
  json["models"] = std::move(models);
  json["modelsInstalled"] = status.models_installed;
  json["modelsBytes"] = status.models_bytes;
  // Unknown free space is written as null, not as 0.
  json["freeDiskBytes"] = status.free_disk_bytes ? Json(*status.free_disk_bytes) : Json(nullptr);
  json["downloading"] = status.downloading;
  json["transcribing"] = status.transcribing;
  return json;
}

PrivateModeStatus private_mode_status(ModelCatalogue catalogue, const std::filesystem::path& models_dir,
                                      DiskSpace& disk, const PrivateModeFlags& flags) {
  PrivateModeStatus status;
  // Rows are read before the folder is created; create_directories also succeeds when the folder
  // already exists.
  status.models = model_statuses(catalogue, models_dir);
  std::error_code ec;
  std::filesystem::create_directories(models_dir, ec);
  if (!ec) {
    // Free space is asked for only on a folder that exists, and a failed query leaves the value
    // empty.
    if (auto free = disk.free_bytes(models_dir)) status.free_disk_bytes = *free;
  }
  // all_of over an empty catalogue is true.
  status.models_installed = std::all_of(status.models.begin(), status.models.end(),
                                        [](const SpeakerModelStatus& row) { return row.installed; });
  status.models_bytes = catalogue_bytes(catalogue);
  status.downloading = flags.model_download_active.load();
  status.transcribing = flags.transcription_active.load();
  // Set to false here regardless of platform or flags.
  status.supported = false;
  return status;
}

Result<std::uint64_t, PrivateModeError> delete_speaker_models(ModelCatalogue catalogue,
                                                              const std::filesystem::path& models_dir,
                                                              PrivateModeFlags& flags) {
  // The exchange claims the flag, and a flag that was already set means "busy" without anything
  // being changed.
  if (flags.model_download_active.exchange(true)) return Err(PrivateModeError::busy());
  if (flags.transcription_active.exchange(true)) {
    // Releases the download flag just taken, so a refusal leaves no flag held.
    flags.model_download_active.store(false);
    return Err(PrivateModeError::busy());
  }
  auto freed = delete_model_files(catalogue, models_dir);
  // Both flags are released whether the deletion succeeded or failed, in reverse of the order they
  // were taken.
  flags.transcription_active.store(false);
  flags.model_download_active.store(false);
  return freed;
}

}  // namespace quorvel::transcribe
