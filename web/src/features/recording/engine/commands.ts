// The recording commands as the page calls them: one small function per
// command over the bridge's typed wrappers. An argument that is not given is
// left out of the object, so the core sees the key as missing. A failing
// command rejects with the core's display text (a CommandError whose message
// is that text).
import * as bridge from '../../../bridge';
import { decode, invoke, type AudioSource } from '../../../bridge';
import type { PermissionState, PermissionStatus, RecordingCapabilities } from '../types';
import { toBytes } from './toBytes';

const permissionState = (p: bridge.CorePermissions): PermissionState => ({
  microphone: p.microphone as PermissionStatus,
  systemAudio: p.system_audio as PermissionStatus,
});

export const getCapabilities = (): Promise<RecordingCapabilities> => bridge.getCapabilities();
export const checkPermissions = async () => permissionState(await bridge.checkPermissions());
export const requestPermissions = async (sources: readonly AudioSource[]) =>
  permissionState(await bridge.requestPermissions(sources));
export const startRecording = (sources: readonly AudioSource[], projectId?: string | null) =>
  invoke('start_recording', projectId == null ? { sources } : { sources, projectId }, decode.unit);
export const pauseRecording = bridge.pauseRecording;
export const resumeRecording = bridge.resumeRecording;
export const stopRecording = bridge.stopRecording;
export const stopRecordingForRecovery = () => invoke('stop_recording_for_recovery', {}, decode.boolean);
export const cancelRecording = bridge.cancelRecording;
export const getStatus = bridge.getStatus;
export const getAudioLevel = bridge.getAudioLevel;
export const saveChunk = bridge.saveChunk;
export const getRecoveryInfo = (projectId?: string | null) =>
  bridge.getRecoveryInfo(projectId == null ? undefined : projectId);
export const recoverSession = bridge.recoverSession;
/** The file's bytes; the raw reply goes through toBytes whatever transport carried it. */
export const readRecordingFile = async (filePath: string) =>
  toBytes(await invoke('read_recording_file', { filePath }, decode.json));
export const deleteRecordingFile = bridge.deleteRecordingFile;
export const discardRecordingFile = async (filePath: string) => {
  await bridge.discardRecordingFile(filePath);
};
export const dismissRecovery = bridge.dismissRecovery;
export const getCaptureError = bridge.getCaptureError;
export const getSystemAudioCapturing = bridge.getSystemAudioCapturing;
export const closeMainWindow = bridge.closeMainWindow;
/** Opens a system settings page through the shell's opener. */
export const openSettingsPage = (url: string) => bridge.openUrl(url);
