// The private-mode command rows and bodies: private_mode_status, download_speaker_models,
// delete_speaker_models, transcribe_recording, cancel_model_download and
// cancel_transcription. Failures reply the {code, message} object of a
// PrivateModeError. The dispatcher runs the asynchronous ones (status,
// download, transcription) as tasks; the bodies block their thread until done.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "commands/command.h"
#include "transcribe/disk_space.h"
#include "transcribe/model_download.h"
#include "transcribe/models.h"
#include "transcribe/private_mode_flags.h"

namespace quorvel {
class CrashReporter;
}

namespace quorvel::commands {

// What the bodies work with; an unset member takes the product's default
// (the libcurl model client, the process-wide flags, the built-in catalogue,
// audio::recordings_dir, statvfs, the steady clock).
struct TranscribeDeps {
  transcribe::ModelClientFactory make_client;
  CrashReporter* crash = nullptr;  // null: breadcrumbs go nowhere
  transcribe::PrivateModeFlags* flags = &transcribe::private_mode_flags();
  transcribe::ModelCatalogue catalogue = transcribe::SPEAKER_MODELS;
  std::function<std::filesystem::path()> recordings_dir;  // default audio::recordings_dir
  std::shared_ptr<transcribe::DiskSpace> disk;            // default StatvfsDiskSpace
  transcribe::SteadyNow now;                              // default steady_clock::now
};

// The six rows, in the page's order.
std::vector<Command> transcribe_commands(TranscribeDeps deps = {});

}  // namespace quorvel::commands
