/*
 * Defines the two speaker models that private mode uses and the file work around them. Paths come
 * from the recordings folder: its parent, then "private-mode", then "models", holding each entry's
 * complete file and its ".partial" download file. regular_file_length is the shared probe behind
 * model_statuses and delete_model_files, so a missing file, a folder or a file that cannot be
 * inspected counts as absent in both. sha256_file_hex reads a file in fixed blocks through
 * libsodium to get the hex digest that downloads are checked against.
 */
#include "transcribe/models.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <system_error>

#include "audio/recordings_dir.h"
#include "transcribe/model_sources.h"

namespace quorvel::transcribe {

namespace fs = std::filesystem;

// The URL and digest of each entry come from build-time macros. Each size must equal the exact
// length of the finished file, because model_statuses judges "installed" by that equality alone.
const std::array<SpeakerModel, 2> SPEAKER_MODELS = {{
    {"pyannote-segmentation-3.0", "pyannote-segmentation-3.0.onnx", QUORVEL_SEGMENTATION_MODEL_URL,
     QUORVEL_SEGMENTATION_MODEL_SHA256, "Speech segmentation (pyannote 3.0, MIT)", 5992913},
    {"nemo-titanet-small", "nemo-titanet-small.onnx", QUORVEL_EMBEDDING_MODEL_URL,
     QUORVEL_EMBEDDING_MODEL_SHA256, "Voice fingerprints (NVIDIA NeMo TitaNet small, CC BY 4.0)", 40257283},
}};

std::uint64_t catalogue_bytes(ModelCatalogue catalogue) {
  std::uint64_t total = 0;
  for (const SpeakerModel& model : catalogue) {
    // Saturating add: if the size does not fit in what is left below the maximum, the total is
    // pinned at the maximum. For example, with total = max - 3 and size 5 the result is max, and
    // it stays max for the rest of the loop.
    total = model.size > std::numeric_limits<std::uint64_t>::max() - total
                ? std::numeric_limits<std::uint64_t>::max()
                : total + model.size;
  }
  return total;
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    // Only lower-case letters pass, so a digest written with "A" to "F" is rejected.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

fs::path private_mode_dir_for(const fs::path& recordings_dir) {
  // For example, "/home/u/Recordings" gives "/home/u/private-mode". A bare "Recordings" has no
  // parent and gives "Recordings/private-mode". With a trailing separator, the parent is the
  // folder itself, so the result lands inside it.
  fs::path base = recordings_dir.has_parent_path() ? recordings_dir.parent_path() : recordings_dir;
  return base / "private-mode";
}

fs::path private_mode_dir() { return private_mode_dir_for(audio::recordings_dir()); }

fs::path models_dir() { return private_mode_dir() / "models"; }

fs::path model_path(const fs::path& models_dir, const SpeakerModel& model) { return models_dir / model.file; }

fs::path partial_model_path(const fs::path& models_dir, const SpeakerModel& model) {
  // The suffix is added to the whole name, so "x.onnx" becomes "x.onnx.partial"; the extension is
  // not replaced.
  return models_dir / (model.file + ".partial");
}

namespace {

struct FileCloser {
  // Deleter for unique_ptr, so the file is closed on every return path, including the error
  // returns inside the read loop.
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

Result<std::string, PrivateModeError> sha256_file_hex(const fs::path& path) {
  // The file is opened before the library is initialised, so a missing file is reported with
  // fopen's errno text.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return Err(PrivateModeError::io(errno_text(errno)));
  if (sodium_init() < 0) return Err(PrivateModeError::io("the hash library could not be initialised"));
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> block(HASH_BLOCK_BYTES);
  for (;;) {
    std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
    if (n > 0) crypto_hash_sha256_update(&state, block.data(), n);
    // A short read means end of file or an error, and ferror tells them apart. An empty file gives
    // n = 0 on the first read and hashes empty input. errno may be 0 after a failed read, so EIO
    // is used instead.
    if (n < block.size()) {
      if (std::ferror(file.get())) return Err(PrivateModeError::io(errno_text(errno ? errno : EIO)));
      break;
    }
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  // 32 digest bytes become 64 lower-case hex characters plus the terminator, which is why hex has
  // twice the digest size plus one.
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex);
}

std::optional<std::uint64_t> regular_file_length(const fs::path& path) {
  std::error_code ec;
  // The error_code overloads keep this from throwing. Because status follows links, a link to a
  // regular file reports the target's length.
  fs::file_status status = fs::status(path, ec);  // follows links
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  std::uintmax_t length = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

Json to_json(const SpeakerModelStatus& status) {
  Json json = Json::object();
  json["id"] = status.id;
  json["label"] = status.label;
  json["bytes"] = status.bytes;
  json["installed"] = status.installed;
  json["partialBytes"] = status.partial_bytes;
  return json;
}

std::vector<SpeakerModelStatus> model_statuses(ModelCatalogue catalogue, const fs::path& models_dir) {
  std::vector<SpeakerModelStatus> rows;
  rows.reserve(catalogue.size());
  for (const SpeakerModel& model : catalogue) {
    // Each row starts as not installed with no partial bytes, and is filled only from what the
    // disk shows.
    SpeakerModelStatus row{model.id, model.label, model.size, false, 0};
    // A file that is shorter or longer than the catalogue size, even by one byte, leaves the row
    // not installed.
    if (auto length = regular_file_length(model_path(models_dir, model)))
      row.installed = *length == model.size;
    // The partial file is looked at separately, so a row can show both an installed file and
    // partial bytes.
    row.partial_bytes = regular_file_length(partial_model_path(models_dir, model)).value_or(0);
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<std::uint64_t, PrivateModeError> delete_model_files(ModelCatalogue catalogue,
                                                           const fs::path& models_dir) {
  std::uint64_t freed = 0;
  for (const SpeakerModel& model : catalogue) {
    // The complete file is handled before the partial one for each entry, following catalogue
    // order.
    for (const fs::path& path : {model_path(models_dir, model), partial_model_path(models_dir, model)}) {
      auto length = regular_file_length(path);
      // Missing files and folders are skipped without counting. For a link, the length counted is
      // the target's, while fs::remove deletes the link itself.
      if (!length) continue;
      std::error_code ec;
      fs::remove(path, ec);
      if (ec) return Err(PrivateModeError::from_io(ec));
      // A length is added only after its removal succeeds, so a failed removal returns "io" before
      // its file is counted.
      freed += *length;
    }
  }
  return freed;
}

}  // namespace quorvel::transcribe
