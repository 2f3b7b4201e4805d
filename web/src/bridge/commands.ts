// One typed wrapper per command of the core. The payload types come from the
// generated contract (commands.gen.ts); each reply passes its decoder before
// it reaches the caller. Replies whose records belong to a later feature are
// handed on as JSON values for that feature's own reader.
import { COMMANDS, type CommandArgs, type CommandName } from './commands.gen';
import { invoke, type ChannelRef } from './core';
import { array, boolean, bytes, json, nullable, number, string, unit, type Decoder } from './decode';
import { localTranscript, privateModeStatusRecord } from './privateMode';
import {
  audioLevel,
  coreCapabilities,
  corePermissions,
  corePlatformInfo,
  coreProgress,
  localFile,
  localRetention,
  queueStats,
  recordingResult,
  recordingsFolder,
  recordingStatus,
  recoveryInfo,
  uploadEntry,
  type AudioSource,
  type EnqueueRequest,
  type LocalRetention,
} from './wire';

function call<N extends CommandName, T>(name: N, args: CommandArgs[N], decode: Decoder<T>): Promise<T> {
  return invoke(name, args as Record<string, unknown>, decode);
}

/** The commands the core answers synchronously (on its UI thread, in arrival order). */
export const isSyncCommand = (name: CommandName) => COMMANDS[name].shape === 'sync';

// Recording
export const getStatus = () => call('get_status', {}, recordingStatus);
export const getProgress = () => call('get_progress', {}, coreProgress);
export const getAudioLevel = () => call('get_audio_level', {}, audioLevel);
export const getCapabilities = () => call('get_capabilities', {}, coreCapabilities);
export const checkPermissions = () => call('check_permissions', {}, corePermissions);
export const getPlatformInfo = () => call('get_platform_info', {}, corePlatformInfo);
export const getRecoveryInfo = (projectId?: string | null) =>
  call('get_recovery_info', projectId === undefined ? {} : { projectId }, nullable(recoveryInfo));
export const getSystemAudioCapturing = () => call('get_system_audio_capturing', {}, boolean);
export const getCaptureError = () => call('get_capture_error', {}, nullable(string));
export const startRecording = (sources: readonly AudioSource[], projectId: string | null) =>
  call('start_recording', { sources, projectId }, unit);
export const pauseRecording = () => call('pause_recording', {}, unit);
export const resumeRecording = () => call('resume_recording', {}, unit);
export const stopRecording = () => call('stop_recording', {}, recordingResult);
export const cancelRecording = () => call('cancel_recording', {}, unit);
export const saveChunk = () => call('save_chunk', {}, unit);
export const stopRecordingForRecovery = () => call('stop_recording_for_recovery', {}, json);
export const recoverSession = (sessionId: string) => call('recover_session', { sessionId }, recordingResult);
export const dismissRecovery = (sessionId: string) => call('dismiss_recovery', { sessionId }, unit);
export const requestPermissions = (sources: readonly AudioSource[]) =>
  call('request_permissions', { sources }, corePermissions);
export const restartMicrophoneCapture = () => call('restart_microphone_capture', {}, unit);
export const readRecordingFile = (filePath: string) => call('read_recording_file', { filePath }, bytes);
export const deleteRecordingFile = (filePath: string) => call('delete_recording_file', { filePath }, unit);
export const closeMainWindow = () => call('close_main_window', {}, unit);

// Local library
export const discardRecordingFile = (filePath: string) => call('discard_recording_file', { filePath }, json);
export const registerLocalRecording = (meetingId: string, userId: string, filePath: string, displayName?: string) =>
  call(
    'register_local_recording',
    displayName === undefined ? { meetingId, userId, filePath } : { meetingId, userId, filePath, displayName },
    json,
  );
export const getMeetingLocalRecording = (meetingId: string) =>
  call('get_meeting_local_recording', { meetingId }, nullable(localFile));
export const revealMeetingRecording = (meetingId: string) => call('reveal_meeting_recording', { meetingId }, unit);
export const revealRecordingsFolder = () => call('reveal_recordings_folder', {}, unit);
export const getRecordingsFolder = () => call('get_recordings_folder', {}, recordingsFolder);
export const markLocalRecordingProcessed = (meetingId: string) =>
  call('mark_local_recording_processed', { meetingId }, json);
export const setLocalRetention = (retention: LocalRetention) => call('set_local_retention', { retention }, json);
export const getLocalRetention = () => call('get_local_retention', {}, localRetention);
export const copyMeetingRecordingToDownloads = (meetingId: string) =>
  call('copy_meeting_recording_to_downloads', { meetingId }, string);
export const saveDownload = (fileName: string, contents: readonly number[]) =>
  call('save_download', { fileName, contents }, string);
export const saveMeetingMarkdown = (meetingId: string, suggestedStem: string, contents: string) =>
  call('save_meeting_markdown', { meetingId, suggestedStem, contents }, json);

// Upload queue
export const enqueueUpload = (request: EnqueueRequest) => call('enqueue_upload', { request }, string);
export const retryUpload = (entryId: string) => call('retry_upload', { entryId }, unit);
export const cancelUpload = (entryId: string) => call('cancel_upload', { entryId }, unit);
export const getUploadQueueStats = (userId?: string | null) =>
  call('get_upload_queue_stats', userId === undefined ? {} : { userId }, queueStats);
export const getUploadQueueEntries = (filter: { userId?: string | null; status?: string | null } = {}) =>
  call('get_upload_queue_entries', filter, array(uploadEntry));
export const updateUploadAuthToken = (userId: string, accessToken: string) =>
  call('update_upload_auth_token', { userId, accessToken }, unit);
export const clearUploadAuthTokens = () => call('clear_upload_auth_tokens', {}, unit);
export const checkMomIdempotency = (meetingId: string) => call('check_mom_idempotency', { meetingId }, boolean);
export const recordMomTriggered = (meetingId: string) => call('record_mom_triggered', { meetingId }, unit);

// Private transcription
export const privateModeStatus = () => call('private_mode_status', {}, privateModeStatusRecord);
export const downloadSpeakerModels = (onProgress: ChannelRef) => call('download_speaker_models', { onProgress }, unit);
export const cancelModelDownload = () => call('cancel_model_download', {}, unit);
export const deleteSpeakerModels = () => call('delete_speaker_models', {}, number);
export const transcribeRecording = (
  filePath: string,
  speakers: number,
  locale: string | null,
  onProgress: ChannelRef,
) => call('transcribe_recording', { filePath, speakers, locale, onProgress }, localTranscript);
export const cancelTranscription = () => call('cancel_transcription', {}, unit);

// Shell services
export const prepareVaultKey = () => call('prepare_vault_key', {}, string);
export const legacyVaultExists = () => call('legacy_vault_exists', {}, boolean);
export const deleteLegacyVault = () => call('delete_legacy_vault', {}, unit);
export const openAuthWindow = (url: string) => call('open_auth_window', { url }, unit);
export const closeAuthWindow = () => call('close_auth_window', {}, unit);
export const getMachineId = () => call('get_machine_id', {}, string);
export const checkMaintenance = () => call('check_maintenance', {}, json);
