/*
 * Brings every catalogue model into the models folder in catalogue order, one ModelRun per model.
 * A run keeps a complete file whose size and SHA-256 match. Otherwise it resumes the partial file
 * with a byte range, streams the body through the head and body callbacks into PartialFile, then
 * verifies the digest and moves the file into place. `base` lives in download_models and grows by
 * each finished model's size, so progress messages carry catalogue-wide byte counts.
 * run_model_download takes the active flag around the whole pass and releases it before each
 * return that follows.
 */
#include "transcribe/model_download.h"

#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/crash_reporter.h"
#include "platform/file_system.h"
#include "platform/http_status.h"

namespace quorvel::transcribe {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Clamps instead of wrapping: (max - 5) + 10 gives max, so byte sums never turn small.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

// Sends DownloadProgress for the current model; a page that has gone is ignored.
struct ProgressContext {
  const std::shared_ptr<ChannelSender>& channel;
  const std::string& model_id;
  // A reference, so every send reads the base as it stands after earlier models.
  const std::uint64_t& base;
  std::uint64_t total;

  // Reports base plus this model's bytes: with base 300 and 50 bytes received, "received" is 350.
  // The send's result is discarded.
  void send(std::uint64_t bytes) const {
    if (!channel) return;
    (void)channel->send(download_progress_json(model_id, saturating_add(base, bytes), total));
  }
};

// The partial file while a body streams into it.
class PartialFile {
 public:
  Status<PrivateModeError> open(const fs::path& path, bool append) {
    auto file = platform::posix_file_system().open_for_append(path, !append);
    if (!file) return Err(PrivateModeError::from_io(file.error()));
    file_ = std::move(file).value();
    return {};
  }
  bool is_open() const { return file_ != nullptr; }

  Status<PrivateModeError> write(std::string_view piece) {
    if (auto ec = file_->append(piece)) return Err(PrivateModeError::from_io(ec));
    return {};
  }

  // Flushes to disk and closes; the file must be whole before it is verified.
  Status<PrivateModeError> close() {
    if (!file_) return {};
    // file_ is emptied first, so is_open is false from here on even when sync or close fails, and
    // a second close does nothing.
    auto file = std::move(file_);
    std::error_code ec = file->sync();
    // The first error wins: a sync failure is reported even if close succeeds, and a close error
    // only when sync succeeded.
    if (std::error_code closed = file->close(); !ec) ec = closed;
    if (ec) return Err(PrivateModeError::from_io(ec));
    return {};
  }

  // Drops the handle without a sync and without reporting anything, for paths that already fail.
  void close_quietly() { file_.reset(); }

 private:
  std::unique_ptr<platform::WritableFile> file_;
};

class ModelRun {
 public:
  ModelRun(const ModelDownloadContext& context, const SpeakerModel& model, std::uint64_t& base,
           std::uint64_t total)
      : context_(context),
        model_(model),
        base_(base),
        progress_{context.progress, model.id, base, total},
        partial_(partial_model_path(context.models_dir, model)) {}

  Status<PrivateModeError> run() {
    // An entry without a well-formed digest can never be verified: refuse it
    // rather than install an unchecked file.
    if (!is_sha256_hex(model_.sha256)) {
      return Err(PrivateModeError::download("no checksum is configured for " + model_.id));
    }
    std::error_code ec;
    fs::create_directories(context_.models_dir, ec);
    if (ec) return Err(PrivateModeError::from_io(ec));

    // A complete file that matches its digest is kept as it is.
    const fs::path complete = model_path(context_.models_dir, model_);
    // An absent file yields no length and never equals the size, so it falls through to the
    // partial file.
    if (regular_file_length(complete) == model_.size) {
      auto digest = sha256_file_hex(complete);
      // A read error on the complete file ends the run rather than starting a new download.
      if (!digest) return Err(std::move(digest).error());
      if (*digest == model_.sha256) {
        progress_.send(model_.size);
        base_ = saturating_add(base_, model_.size);
        return {};
      }
    }

    // With no partial file, the download starts at byte 0.
    std::uint64_t offset = regular_file_length(partial_).value_or(0);
    // A partial file longer than the model cannot be a prefix of it, so it is deleted and the
    // download starts over.
    if (offset > model_.size) {
      fs::remove(partial_, ec);
      if (ec) return Err(PrivateModeError::from_io(ec));
      offset = 0;
    }
    // A partial file that already has the full size needs no request (an
    // empty range would be refused by the server every time): verify it.
    if (offset == model_.size) {
      received_ = offset;
      progress_.send(received_);
      return verify_and_install();
    }

    auto free = context_.disk.free_bytes(context_.models_dir);
    if (!free) return Err(PrivateModeError::from_io(free.error()));
    const std::uint64_t remaining = model_.size - offset;
    // Requires the remaining bytes plus a tenth, rounded up: 95 remaining need 95 + 10 = 105, and
    // 100 remaining need 110.
    const std::uint64_t needed = saturating_add(remaining, remaining / 10 + (remaining % 10 != 0 ? 1 : 0));
    if (*free < needed) return Err(PrivateModeError::insufficient_disk(needed, *free));

    if (auto fetched = fetch(offset); !fetched) return fetched;
    return verify_and_install();
  }

 private:
  // One GET. The callbacks record why they stopped in stop_, which fetch checks before the
  // client's own result.
  Status<PrivateModeError> fetch(std::uint64_t offset) {
    HttpRequest request;
    request.method = "GET";
    request.url = model_.url;
    request.connect_timeout = MODEL_CONNECT_TIMEOUT_SECS;
    // For example, offset 4096 sends "Range: bytes=4096-".
    if (offset > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");
    request.on_head = [&](long status, const HttpFields&) { return on_head(status, offset); };
    request.on_body = [&](std::string_view piece) { return on_body(piece); };

    auto response = context_.client.send(request);
    // Only an overflow deletes the partial file. A cancel or write error keeps the bytes already
    // written for the next resume.
    if (stop_) {
      file_.close_quietly();
      if (overflow_) {
        std::error_code ignored;
        fs::remove(partial_, ignored);
      }
      return Err(std::move(*stop_));
    }
    if (!response) {
      file_.close_quietly();
      return Err(PrivateModeError::download(response.error().message));
    }
    if (!file_.is_open()) {
      // The head was refused (or never reported): the partial file is untouched.
      long status = head_status_ ? *head_status_ : response->status;
      return Err(PrivateModeError::download("server answered " + http_status_text(status)));
    }
    // The file must be synced and closed before the length check and the hash read it.
    if (auto closed = file_.close(); !closed) return closed;
    progress_.send(received_);
    // A body that ends short, such as 900 of 1000 bytes, fails here and keeps the partial file for
    // resuming.
    if (received_ < model_.size) return Err(PrivateModeError::download("the download was interrupted"));
    return {};
  }

  // A 206 on a resume appends. Any other 2xx rewrites the file from zero. Any other status returns
  // false with the file unopened, which fetch reports as the server's answer.
  bool on_head(long status, std::uint64_t offset) {
    head_status_ = status;
    bool append = false;
    if (status == 206 && offset > 0) {
      append = true;
    } else if (status >= 200 && status <= 299) {
      // offset is a by-value copy, so this only changes where received_ starts.
      offset = 0;  // the server ignored the range (or sent it all): start over
    } else {
      return false;
    }
    if (auto opened = file_.open(partial_, append); !opened) {
      // Stored in stop_ so that fetch returns the IO error instead of a status message.
      stop_ = std::move(opened).error();
      return false;
    }
    received_ = offset;
    // Backdating by one interval makes the first body piece send progress at once.
    last_progress_ = context_.now() - MODEL_PROGRESS_INTERVAL_MS;
    progress_.send(received_);
    return keep_going();
  }

  bool on_body(std::string_view piece) {
    // A body piece that arrives before any head has nowhere to go.
    if (!file_.is_open()) {
      stop_ = PrivateModeError::download("the server answered without a status");
      return false;
    }
    received_ += piece.size();
    // Checked before writing, so the file never grows past the model's size. The flag makes fetch
    // delete the partial file.
    if (received_ > model_.size) {
      stop_ = PrivateModeError::download("the server sent more data than expected");
      overflow_ = true;
      return false;
    }
    if (auto written = file_.write(piece); !written) {
      stop_ = std::move(written).error();
      return false;
    }
    const Clock::time_point now = context_.now();
    // Limits progress to one message per interval. fetch sends the final count after closing.
    if (now - last_progress_ >= MODEL_PROGRESS_INTERVAL_MS) {
      progress_.send(received_);
      last_progress_ = now;
    }
    return keep_going();
  }

  // Seen before every wait for body data.
  bool keep_going() {
    if (!context_.cancel.load()) return true;
    stop_ = PrivateModeError::cancelled();
    return false;
  }

  Status<PrivateModeError> verify_and_install() {
    // A mismatch deletes the partial file, ignoring the removal error, so the next run starts from
    // zero.
    auto digest = sha256_file_hex(partial_);
    if (!digest) return Err(std::move(digest).error());
    std::error_code ec;
    if (*digest != model_.sha256) {
      fs::remove(partial_, ec);
      return Err(PrivateModeError::hash_mismatch());
    }
    // A folder that cannot be synced costs only durability.
    auto moved =
        platform::posix_file_system().move_into_place(partial_, model_path(context_.models_dir, model_));
    // An only_folder_sync error means the file was moved and only the folder sync failed, so the
    // install counts as done.
    if (!moved && !moved.error().only_folder_sync) return Err(PrivateModeError::from_io(moved.error().code));
    base_ = saturating_add(base_, model_.size);
    return {};
  }

  // These are references, so a ModelRun must not outlive the context, the model or the caller's
  // base.
  const ModelDownloadContext& context_;
  const SpeakerModel& model_;
  std::uint64_t& base_;
  ProgressContext progress_;
  fs::path partial_;
  PartialFile file_;
  // Bytes of this model in the partial file, counting the resumed offset.
  std::uint64_t received_ = 0;
  Clock::time_point last_progress_{};
  std::optional<long> head_status_;
  // Set by a callback just before it returns false; when present, fetch fails with it.
  std::optional<PrivateModeError> stop_;
  bool overflow_ = false;
};

}  // namespace

Json download_progress_json(const std::string& model_id, std::uint64_t received, std::uint64_t total) {
  Json json = Json::object();
  json["modelId"] = model_id;
  json["received"] = received;
  json["total"] = total;
  return json;
}

Status<PrivateModeError> download_models(const ModelDownloadContext& context) {
  // Computed once so that every message of the pass carries the same total.
  const std::uint64_t total = catalogue_bytes(context.catalogue);
  std::uint64_t base = 0;
  for (const SpeakerModel& model : context.catalogue) {
    ModelRun run(context, model, base, total);
    // Stops at the first failure. Models installed earlier in the pass stay in place.
    if (auto done = run.run(); !done) return done;
  }
  return {};
}

Status<PrivateModeError> run_model_download(const ModelDownloadDeps& deps,
                                            std::shared_ptr<ChannelSender> progress) {
  // exchange returns the previous value. If it was true, another holder owns the flag and it is
  // left as it is; otherwise this run now holds it.
  if (deps.flags.model_download_active.exchange(true)) return Err(PrivateModeError::busy());
  // A cancel left set by an earlier run would otherwise stop this run at its first callback.
  deps.flags.model_download_cancel.store(false);

  auto client = deps.make_client(ModelClientSettings{});
  if (!client) {
    // Releases the flag, because this return skips the release at the end.
    deps.flags.model_download_active.store(false);
    return Err(PrivateModeError::download(client.error()));
  }
  // The context holds the client only by reference; `client` keeps the client alive until this
  // function returns.
  ModelDownloadContext context{
      deps.catalogue,      deps.models_dir, **client, deps.disk, deps.flags.model_download_cancel,
      std::move(progress), deps.now};
  Status<PrivateModeError> result = download_models(context);
  if (!result) add_private_mode_breadcrumb(deps.crash, "model download failed", result.error().code());
  // Released only after download_models returns, whether it succeeded or failed.
  deps.flags.model_download_active.store(false);
  return result;
}

}  // namespace quorvel::transcribe
