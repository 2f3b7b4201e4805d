// The speaker-model catalogue and the models folder: which two models private
// mode uses, where their files live (next to the recordings folder), how a
// file is named while it downloads, SHA-256 of a file, the models' state on
// disk and their deletion. Everything takes the catalogue as data, so tests can
// hand in their own entries. Pure paths and blocking file work; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "transcribe/private_mode_error.h"

namespace quorvel::transcribe {

// One catalogue entry; fixed at build time.
struct SpeakerModel {
  std::string id;          // stable id, sent to the page
  std::string file;        // name of the complete file in the models folder
  std::string url;         // where it is downloaded from
  std::string sha256;      // expected digest, 64 lower-case hex characters
  std::string label;       // shown by the page
  std::uint64_t size = 0;  // exact length of the complete file
};

using ModelCatalogue = std::span<const SpeakerModel>;

// The built-in catalogue, in download, status and deletion order.
extern const std::array<SpeakerModel, 2> SPEAKER_MODELS;
inline constexpr std::uint64_t TOTAL_MODEL_BYTES = 46250196;  // 5992913 + 40257283

// Sum of a catalogue's sizes (saturating).
std::uint64_t catalogue_bytes(ModelCatalogue catalogue);

// True for exactly 64 lower-case hexadecimal characters. An entry whose digest
// is not of this form can never be verified, so it is never installed.
bool is_sha256_hex(std::string_view text);

// The parent of the recordings folder joined with "private-mode" (the
// recordings folder itself when it has no parent). Builds the path only.
std::filesystem::path private_mode_dir_for(const std::filesystem::path& recordings_dir);
std::filesystem::path private_mode_dir();  // from audio::recordings_dir()
// private_mode_dir() / "models"
std::filesystem::path models_dir();

std::filesystem::path model_path(const std::filesystem::path& models_dir, const SpeakerModel& model);
// The file name followed by ".partial": a download in progress or interrupted.
std::filesystem::path partial_model_path(const std::filesystem::path& models_dir, const SpeakerModel& model);

// Read size of the digest computation.
inline constexpr std::size_t HASH_BLOCK_BYTES = 1048576;
// The file's SHA-256 as 64 lower-case hex characters, or "io".
Result<std::string, PrivateModeError> sha256_file_hex(const std::filesystem::path& path);

// Length of `path` when it is (or a link resolves to) a regular file; none for
// a missing file, a folder or a file that cannot be inspected.
std::optional<std::uint64_t> regular_file_length(const std::filesystem::path& path);

// One row of the private-mode status.
struct SpeakerModelStatus {
  std::string id;
  std::string label;
  std::uint64_t bytes = 0;
  bool installed = false;           // complete file present at exactly its size (digest not checked)
  std::uint64_t partial_bytes = 0;  // where the next download resumes
};
// {"id", "label", "bytes", "installed", "partialBytes"}
Json to_json(const SpeakerModelStatus& status);

// One row per entry, in catalogue order; a file that cannot be inspected
// counts as absent.
std::vector<SpeakerModelStatus> model_statuses(ModelCatalogue catalogue,
                                               const std::filesystem::path& models_dir);

// Removes each entry's complete file, then its partial file (regular files
// only) and answers the summed lengths removed. The first failed removal ends
// the run with "io"; what was removed before stays removed.
Result<std::uint64_t, PrivateModeError> delete_model_files(ModelCatalogue catalogue,
                                                           const std::filesystem::path& models_dir);

}  // namespace quorvel::transcribe
