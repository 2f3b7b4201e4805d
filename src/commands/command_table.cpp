/*
 * Holds the page's 57 command rows as one compile-time table. Each row gives a name, a shape,
 * whether App and the upload queue are injected, the page's keys with their kinds, and the success
 * and error forms. command_table exposes the whole table, while command_index and find_command
 * look a name up by a linear scan. The key lists are defined once and shared by several rows, so
 * editing one list changes every row that names it.
 */
#include "commands/command_table.h"

#include <array>

namespace quorvel::commands {
namespace {

using K = ArgKind;
// One-letter aliases keep each row of kTable on one line. K is ArgKind, S and A are the two
// shapes, and J is the JSON success form.
constexpr Shape S = Shape::Sync;
constexpr Shape A = Shape::Async;
constexpr SuccessForm J = SuccessForm::Json;

// The empty key list serves rows that read nothing from the payload. Its element type and size are
// spelled out because an empty brace list cannot deduce a std::array.
constexpr std::array<ArgSpec, 0> kNone{};
constexpr std::array kProjectIdOpt{ArgSpec{"projectId", K::OptText}};
constexpr std::array kStartRecording{ArgSpec{"sources", K::Sources}, ArgSpec{"projectId", K::OptText}};
constexpr std::array kSessionId{ArgSpec{"sessionId", K::Text}};
constexpr std::array kSources{ArgSpec{"sources", K::Sources}};
constexpr std::array kFilePath{ArgSpec{"filePath", K::Text}};
// register_local_recording reads three required strings, plus displayName, which may be null or
// absent.
constexpr std::array kRegisterLocal{ArgSpec{"meetingId", K::Text}, ArgSpec{"userId", K::Text},
                                    ArgSpec{"filePath", K::Text}, ArgSpec{"displayName", K::OptText}};
constexpr std::array kMeetingId{ArgSpec{"meetingId", K::Text}};
constexpr std::array kRetention{ArgSpec{"retention", K::Retention}};
constexpr std::array kSaveDownload{ArgSpec{"fileName", K::Text}, ArgSpec{"contents", K::Bytes}};
constexpr std::array kSaveMarkdown{ArgSpec{"meetingId", K::Text}, ArgSpec{"suggestedStem", K::Text},
                                   ArgSpec{"contents", K::Text}};
// The whole EnqueueRequest travels under one key and is accepted as an object or in its positional
// array form.
constexpr std::array kRequest{ArgSpec{"request", K::Request}};
constexpr std::array kEntryId{ArgSpec{"entryId", K::Text}};
constexpr std::array kUserIdOpt{ArgSpec{"userId", K::OptText}};
constexpr std::array kEntriesFilter{ArgSpec{"userId", K::OptText}, ArgSpec{"status", K::OptText}};
constexpr std::array kAuthToken{ArgSpec{"userId", K::Text}, ArgSpec{"accessToken", K::Text}};
constexpr std::array kOnProgress{ArgSpec{"onProgress", K::Channel}};
// transcribe_recording reads four keys of four kinds: a required path, a u32 speaker count (0 to
// 4294967295), an optional locale, and the progress channel the page created for this call.
constexpr std::array kTranscribe{ArgSpec{"filePath", K::Text}, ArgSpec{"speakers", K::U32},
                                 ArgSpec{"locale", K::OptText}, ArgSpec{"onProgress", K::Channel}};
constexpr std::array kUrl{ArgSpec{"url", K::Text}};

// Short names for the three error forms. Rows marked kNoErr can still answer argument and state
// errors.
constexpr ErrorForm kNoErr = ErrorForm::None;
constexpr ErrorForm kText = ErrorForm::Text;
constexpr ErrorForm kObject = ErrorForm::Object;

// name, shape, app, queue, page keys, success form, error form
const CommandSpec kTable[] = {
    // Recording
    {"get_status", S, false, false, kNone, J, kNoErr},
    {"get_progress", S, false, false, kNone, J, kNoErr},
    {"get_audio_level", S, false, false, kNone, J, kNoErr},
    {"get_capabilities", S, false, false, kNone, J, kNoErr},
    {"check_permissions", S, false, false, kNone, J, kNoErr},
    {"get_platform_info", S, false, false, kNone, J, kNoErr},
    {"get_recovery_info", S, false, false, kProjectIdOpt, J, kNoErr},
    {"get_system_audio_capturing", S, false, false, kNone, J, kNoErr},
    {"get_capture_error", S, false, false, kNone, J, kNoErr},
    {"start_recording", A, false, false, kStartRecording, J, kText},
    {"pause_recording", A, false, false, kNone, J, kText},
    {"resume_recording", A, false, false, kNone, J, kText},
    {"stop_recording", A, false, false, kNone, J, kText},
    {"cancel_recording", A, false, false, kNone, J, kText},
    {"save_chunk", A, false, false, kNone, J, kText},
    {"stop_recording_for_recovery", A, false, false, kNone, J, kText},
    {"recover_session", A, false, false, kSessionId, J, kText},
    {"dismiss_recovery", A, false, false, kSessionId, J, kText},
    {"request_permissions", A, false, false, kSources, J, kNoErr},
    {"restart_microphone_capture", A, false, false, kNone, J, kText},
    {"read_recording_file", A, false, false, kFilePath, SuccessForm::Bytes, kText},
    {"delete_recording_file", A, false, false, kFilePath, J, kText},
    {"close_main_window", A, true, false, kNone, J, kText},
    // Local library
    {"discard_recording_file", A, false, true, kFilePath, J, kText},
    {"register_local_recording", A, false, true, kRegisterLocal, J, kText},
    {"get_meeting_local_recording", A, false, true, kMeetingId, J, kNoErr},
    {"reveal_meeting_recording", A, true, true, kMeetingId, J, kText},
    {"reveal_recordings_folder", A, true, false, kNone, J, kText},
    {"get_recordings_folder", A, false, false, kNone, J, kText},
    {"mark_local_recording_processed", A, false, true, kMeetingId, J, kText},
    {"set_local_retention", A, false, true, kRetention, J, kText},
    {"get_local_retention", A, false, true, kNone, J, kNoErr},
    {"copy_meeting_recording_to_downloads", A, true, true, kMeetingId, J, kText},
    {"save_download", S, true, false, kSaveDownload, J, kText},
    {"save_meeting_markdown", A, false, true, kSaveMarkdown, J, kText},
    // Upload queue
    {"enqueue_upload", S, false, true, kRequest, J, kText},
    {"retry_upload", S, false, true, kEntryId, J, kText},
    {"cancel_upload", S, false, true, kEntryId, J, kText},
    {"get_upload_queue_stats", S, false, true, kUserIdOpt, J, kText},
    {"get_upload_queue_entries", S, false, true, kEntriesFilter, J, kText},
    {"update_upload_auth_token", S, false, true, kAuthToken, J, kText},
    {"clear_upload_auth_tokens", S, false, true, kNone, J, kNoErr},
    {"check_mom_idempotency", S, false, true, kMeetingId, J, kNoErr},
    {"record_mom_triggered", S, false, true, kMeetingId, J, kText},
    // Private transcription
    {"private_mode_status", A, false, false, kNone, J, kNoErr},
    {"download_speaker_models", A, false, false, kOnProgress, J, kObject},
    {"cancel_model_download", S, false, false, kNone, J, kNoErr},
    {"delete_speaker_models", S, false, false, kNone, J, kObject},
    {"transcribe_recording", A, false, false, kTranscribe, J, kObject},
    {"cancel_transcription", S, false, false, kNone, J, kNoErr},
    // Shell services
    {"prepare_vault_key", S, true, false, kNone, J, kText},
    {"legacy_vault_exists", S, true, false, kNone, J, kText},
    {"delete_legacy_vault", S, true, false, kNone, J, kText},
    {"open_auth_window", S, true, false, kUrl, J, kText},
    {"close_auth_window", S, true, false, kNone, J, kNoErr},
    {"get_machine_id", S, false, false, kNone, J, kText},
    {"check_maintenance", A, false, false, kNone, J, kNoErr},
};

// The row count is checked at compile time. Adding or removing a row without updating 57 stops the
// build, but duplicate names are not caught here.
static_assert(std::size(kTable) == 57, "the page speaks exactly 57 commands");

}  // namespace

// The span views a static array, so it stays valid for the whole run and never needs copying.
std::span<const CommandSpec> command_table() { return kTable; }

// Scans the rows in table order and returns the position of the first match; for example,
// "get_progress" gives 1. An unknown name gives the table size, 57, which serves as the not-found
// value. A duplicated name would resolve to the earlier row.
std::size_t command_index(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    if (kTable[i].name == name) return i;
  }
  return std::size(kTable);
}

// Turns command_index's out-of-range sentinel into null, so callers test the pointer instead of
// comparing indexes.
const CommandSpec* find_command(std::string_view name) {
  std::size_t i = command_index(name);
  return i < std::size(kTable) ? &kTable[i] : nullptr;
}

// Only the eight page kinds have names here. The plugin and vault kinds have no case, and they
// return the fallback "?".
std::string_view arg_kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text: return "text";
    case ArgKind::OptText: return "text?";
    case ArgKind::Sources: return "sources";
    case ArgKind::U32: return "u32";
    case ArgKind::Bytes: return "bytes";
    case ArgKind::Retention: return "retention";
    case ArgKind::Request: return "request";
    case ArgKind::Channel: return "channel";
  }
  // This line is also reached by any value outside the enumerators, because the switch has no
  // default.
  return "?";
}

}  // namespace quorvel::commands
