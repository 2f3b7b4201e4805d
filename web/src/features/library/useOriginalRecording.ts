// A meeting's original recording: the local file on the desktop (read only
// on request), else a signed address of the uploaded copy, with a bounded
// wait while the upload is still on its way.
import { useCallback, useEffect, useRef, useState } from 'react';
import { audioObjectPath, getMeeting, signedMeetingFileUrl } from '../../backend';
import { copyMeetingRecordingToDownloads, getMeetingLocalRecording, readRecordingFile } from '../../bridge';
import { downloadBlob } from '../exports';
import { getDesktopUploadQueue, getWebUploadQueue } from '../uploads';
import {
  isUploadingStatus,
  mimeForRecording,
  recordingFileName,
  resolveRecordingSource,
  type RecordingMeetingFields,
  type RecordingSource,
} from './originalRecording';
import { waitForUpload } from './uploadWait';

export const SIGNED_URL_RENEW_MS = 3300 * 1000;
export const NO_STORED_RECORDING = 'This meeting has no stored recording.';
export const COULD_NOT_LOAD = 'Could not load the recording.';

export interface RecordingMeeting extends RecordingMeetingFields {
  id: string;
  title: string;
}

export interface OriginalRecordingView {
  source: RecordingSource | null;
  /** The wait for the upload ended without the upload finishing. */
  stalled: boolean;
  src: string | null;
  isLoading: boolean;
  error: string | null;
  loadLocal: () => Promise<void>;
  isLoadingLocal: boolean;
  localPath: string | null;
  download: () => Promise<'downloads' | 'saved'>;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Whether a queue on this computer is still uploading the meeting's audio: the
 * core's queue for recordings, the page's own for picked files.
 */
async function hasLiveQueueEntry(meetingId: string): Promise<boolean> {
  const live = (e: { meetingId: string; status: string }) => e.meetingId === meetingId && isUploadingStatus(e.status);
  const [core, page] = await Promise.all([getDesktopUploadQueue().getEntries(), getWebUploadQueue().getEntries()]);
  return core.some(live) || page.some(live);
}

export function useOriginalRecording(
  meeting: RecordingMeeting,
  platform: { isDesktop: boolean },
): OriginalRecordingView {
  const [local, setLocal] = useState<{ path: string } | null | undefined>(platform.isDesktop ? undefined : null);
  const [syncStatus, setSyncStatus] = useState(meeting.sync_status);
  const [stalled, setStalled] = useState(false);
  const [cloudSrc, setCloudSrc] = useState<string | null>(null);
  const [localSrc, setLocalSrc] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [isLoadingLocal, setLoadingLocal] = useState(false);
  const loadedLocal = useRef(false);

  useEffect(() => setSyncStatus(meeting.sync_status), [meeting.sync_status]);

  useEffect(() => {
    if (!platform.isDesktop) return;
    let live = true;
    getMeetingLocalRecording(meeting.id).then(
      (file) => live && setLocal(file ? { path: file.path } : null),
      () => live && setLocal(null),
    );
    return () => {
      live = false;
    };
  }, [meeting.id, platform.isDesktop]);

  const fields = { ...meeting, sync_status: syncStatus };
  const source = local === undefined ? null : resolveRecordingSource(fields, local !== null);
  const kind = source?.kind ?? null;

  useEffect(() => {
    if (kind !== 'uploading') return;
    let stopped = false;
    setStalled(false);
    void waitForUpload({
      readSyncStatus: async () => (await getMeeting(meeting.id))?.sync_status ?? null,
      hasLiveEntry: platform.isDesktop ? () => hasLiveQueueEntry(meeting.id) : null,
      sleep,
      now: () => Date.now(),
      stopped: () => stopped,
    }).then((outcome) => {
      if (stopped) return;
      if (outcome.state === 'done') setSyncStatus(outcome.syncStatus);
      else if (outcome.state === 'stalled') setStalled(true);
    });
    return () => {
      stopped = true;
    };
  }, [kind, meeting.id, platform.isDesktop]);

  useEffect(() => {
    if (kind !== 'cloud') return;
    const path = audioObjectPath(meeting.audio_url);
    if (!path) {
      setError(NO_STORED_RECORDING);
      return;
    }
    let live = true;
    const sign = () =>
      signedMeetingFileUrl(path).then(
        (url) => live && (setCloudSrc(url), setError(null)),
        (e: unknown) => live && setError(e instanceof Error && e.message ? e.message : COULD_NOT_LOAD),
      );
    void sign();
    const timer = setInterval(() => void sign(), SIGNED_URL_RENEW_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [kind, meeting.audio_url]);

  useEffect(
    () => () => {
      if (localSrc) URL.revokeObjectURL(localSrc);
    },
    [localSrc],
  );

  const loadLocal = useCallback(async () => {
    if (loadedLocal.current || !local) return;
    loadedLocal.current = true;
    setLoadingLocal(true);
    try {
      const bytes = await readRecordingFile(local.path);
      setLocalSrc(URL.createObjectURL(new Blob([bytes], { type: mimeForRecording(local.path) })));
    } catch (e) {
      loadedLocal.current = false;
      setError(e instanceof Error ? e.message : COULD_NOT_LOAD);
    } finally {
      setLoadingLocal(false);
    }
  }, [local]);

  const download = useCallback(async (): Promise<'downloads' | 'saved'> => {
    if (kind === 'local') {
      await copyMeetingRecordingToDownloads(meeting.id);
      return 'downloads';
    }
    if (!cloudSrc) throw new Error(COULD_NOT_LOAD);
    const response = await fetch(cloudSrc);
    if (!response.ok) throw new Error(`Could not download the recording (${response.status}).`);
    await downloadBlob(await response.blob(), recordingFileName(meeting.title, meeting.audio_url));
    return platform.isDesktop ? 'downloads' : 'saved';
  }, [kind, cloudSrc, meeting.id, meeting.title, meeting.audio_url, platform.isDesktop]);

  return {
    source,
    stalled,
    src: kind === 'local' ? localSrc : kind === 'cloud' ? cloudSrc : null,
    isLoading: local === undefined || (kind === 'cloud' && !cloudSrc && !error),
    error,
    loadLocal,
    isLoadingLocal,
    localPath: local?.path ?? null,
    download,
  };
}
