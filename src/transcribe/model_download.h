// The speaker-model download: brings the models folder to the state in which
// every catalogue model is present and verified. Resumes a partial file with a
// byte range, checks free space first, verifies SHA-256 before the partial
// file is renamed into place, honours the cancel flag between body pieces and
// reports DownloadProgress messages in order on the page's channel.
//
// Blocking: run_model_download runs on the calling (task) thread until the run
// ends; the flags it shares with the cancel and status commands are atomics.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/http_client.h"
#include "platform/shell.h"
#include "transcribe/disk_space.h"
#include "transcribe/models.h"
#include "transcribe/private_mode_error.h"
#include "transcribe/private_mode_flags.h"

namespace quorvel {
class CrashReporter;
}

namespace quorvel::transcribe {

inline constexpr std::chrono::seconds MODEL_CONNECT_TIMEOUT_SECS{15};
inline constexpr std::chrono::seconds MODEL_READ_TIMEOUT_SECS{60};
inline constexpr long MODEL_MAX_REDIRECTS = 10;
inline constexpr std::chrono::milliseconds MODEL_PROGRESS_INTERVAL_MS{100};

// What the client of a download run must be: connection set-up within 15 s,
// the head and every further body piece within 60 s of the one before, no
// limit on the whole request, redirects followed (at most 10 in a row).
struct ModelClientSettings {
  std::chrono::milliseconds connect_timeout = MODEL_CONNECT_TIMEOUT_SECS;
  std::chrono::milliseconds read_timeout = MODEL_READ_TIMEOUT_SECS;
  long max_redirects = MODEL_MAX_REDIRECTS;
};

// Builds a new client for one run, or the builder's error text.
using ModelClientFactory = std::function<Result<std::shared_ptr<HttpClient>>(const ModelClientSettings&)>;

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// One DownloadProgress message: {"modelId", "received", "total"}.
Json download_progress_json(const std::string& model_id, std::uint64_t received, std::uint64_t total);

// Everything one run works with. `progress` may be null (nothing is sent).
struct ModelDownloadContext {
  ModelCatalogue catalogue;
  std::filesystem::path models_dir;
  HttpClient& client;
  DiskSpace& disk;
  const std::atomic<bool>& cancel;
  std::shared_ptr<ChannelSender> progress;
  SteadyNow now;
};

// The per-model steps over the whole catalogue, in order; stops at the first
// model that fails and answers its error. Leaves the flags alone.
Status<PrivateModeError> download_models(const ModelDownloadContext& context);

// What the command needs besides its channel.
struct ModelDownloadDeps {
  ModelCatalogue catalogue;
  std::filesystem::path models_dir;
  ModelClientFactory make_client;
  DiskSpace& disk;
  PrivateModeFlags& flags;
  CrashReporter& crash;
  SteadyNow now;
};

// The body of download_speaker_models: "busy" when a download (or a deletion)
// holds the download flag; otherwise clears the cancel flag, builds the client,
// runs download_models, leaves the breadcrumb "model download failed: {code}"
// for a failed model and releases the flag on every end.
Status<PrivateModeError> run_model_download(const ModelDownloadDeps& deps,
                                            std::shared_ptr<ChannelSender> progress);

}  // namespace quorvel::transcribe
