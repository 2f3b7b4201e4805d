// "Add New Meeting": upload audio, upload or paste a transcript, or record
// live (the recorder is hosted through `recorder`); then the resumable
// creation, which keeps its meeting id and steps across a failed attempt.
import * as Dialog from '@radix-ui/react-dialog';
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { getUserMessage, queryKeys, supabase } from '../../backend';
import { FormFooter } from '../../components/FormFooter';
import { AudioImportField, handOffImport } from '../import';
import {
  isBusy,
  PRIVATE_MODE_COPY,
  PrivateTranscribePanel,
  usePrivateMode,
  usePrivateTranscription,
} from '../private-mode';
import { useAuth } from '../session';
import { NO_SPEECH_TEXTS } from '../speech-check';
import {
  abandonCreation,
  createMeeting,
  creationFailureText,
  freshProgress,
  type CreationProgress,
} from './createMeeting';
import { MEETING_TYPES, ON_DEVICE_TRANSCRIBED } from './meetingState';
import {
  contentRefusal,
  meetingTitle,
  recordingFileName,
  selectMeetingAudio,
  todayUtc,
  type InputMode,
} from './newMeetingRules';
import { pagePipelinePorts, recordingKeeper } from './pipelineAdapters';
import type { PageUploadQueue } from './pipelinePorts';
import { NoSpeechHeard, transcribeAudio } from './transcribeAudio';
import { readTranscriptFile } from './readTranscriptFile';
import type { CreatedMeetingState } from './useMeetingDetail';

export interface FinishedRecording {
  blob: Blob;
  filePath: string | null;
  consentAcknowledged: boolean;
}

/** The recorder the recording area builds, hosted in the dialog's "Record Live" mode. */
export type RecorderSlot = (handlers: {
  onRecordingComplete: (recording: FinishedRecording) => void;
  onRecordingCleared: () => void;
}) => ReactNode;

const MODES: [InputMode, string][] = [
  ['upload_audio', 'Upload Audio'],
  ['upload_transcript', 'Upload Transcript'],
  ['paste_transcript', 'Paste Transcript'],
  ['live_recording', 'Record Live'],
];

export function NewMeetingDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  project: { id: string; name: string };
  initialMode?: InputMode;
  recorder?: RecorderSlot;
  /** Runs a way out of Record Live (close, mode switch) after asking while a capture runs. */
  guardLeave?: (leave: () => void) => void;
  pageQueue?: PageUploadQueue;
  /** The recorder is locked while the held recording is being transcribed (here or in the cloud). */
  onRecorderLockChange?: (locked: boolean) => void;
}) {
  const guardLeave = props.guardLeave ?? ((leave: () => void) => leave());
  const { user, session } = useAuth();
  const navigate = useNavigate();
  const client = useQueryClient();
  const [mode, setMode] = useState<InputMode>(props.initialMode ?? 'upload_audio');
  const [title, setTitle] = useState('');
  const [date, setDate] = useState(() => todayUtc(new Date()));
  const [type, setType] = useState('other');
  const [more, setMore] = useState(false);
  const [transcript, setTranscript] = useState('');
  const [audioFile, setAudioFile] = useState<File | null>(null);
  // The title the last import filled in: a later import replaces it unless the user changed it.
  const [importedTitle, setImportedTitle] = useState<string | null>(null);
  const [transcriptFile, setTranscriptFile] = useState<File | null>(null);
  const [recording, setRecording] = useState<FinishedRecording | null>(null);
  const [transcribed, setTranscribed] = useState(false);
  const [transcribing, setTranscribing] = useState(false);
  const [creating, setCreating] = useState(false);
  const [temporary, setTemporary] = useState(false);
  const [autoGenerate, setAutoGenerate] = useState(true);
  const progress = useRef<CreationProgress>(freshProgress());
  const keeper = useRef(recordingKeeper());
  const openRef = useRef(props.open);
  openRef.current = props.open;
  const onDevice = usePrivateTranscription(usePrivateMode());
  const onDeviceResult = onDevice.result;
  const recorderLocked = transcribing || isBusy(onDevice.state);
  const { onRecorderLockChange } = props;
  useEffect(() => {
    onRecorderLockChange?.(recorderLocked);
  }, [onRecorderLockChange, recorderLocked]);

  // An on-device transcript fills the box like a cloud one; its use is counted.
  useEffect(() => {
    if (!onDeviceResult) return;
    setTranscript(onDeviceResult.text);
    setTranscribed(true);
    const words = onDeviceResult.text.split(/\s+/).filter(Boolean).length;
    toast.success(ON_DEVICE_TRANSCRIBED, { description: `Transcribed ${words} words.` });
    const metadata = {
      duration_seconds: Math.round(onDeviceResult.durationSeconds ?? 0),
      speakers: onDeviceResult.speakerCount,
    };
    void Promise.resolve(
      supabase.rpc('log_feature_usage', { p_feature_code: 'transcription_on_device', p_metadata: metadata }),
    ).catch(() => {});
  }, [onDeviceResult]);

  /** Cancels an on-device run still going and forgets its transcript. */
  const resetOnDevice = () => {
    if (onDevice.state.kind === 'downloading' || onDevice.state.kind === 'transcribing') onDevice.cancel();
    onDevice.reset();
  };

  const ports = () =>
    pagePipelinePorts({
      accessToken: async () => session?.accessToken ?? null,
      pageQueue: props.pageQueue ?? null,
      keeper: keeper.current,
    });

  const reset = () => {
    if (recording?.filePath) void keeper.current.discard(recording.filePath);
    setMode('upload_audio');
    setTitle('');
    setDate(todayUtc(new Date()));
    setType('other');
    setTranscript('');
    setAudioFile(null);
    setImportedTitle(null);
    setTranscriptFile(null);
    setRecording(null);
    setTranscribed(false);
    resetOnDevice();
    setTemporary(false);
    setAutoGenerate(true);
    progress.current = freshProgress();
  };

  const close = async () => {
    if (user && progress.current.meetingId) {
      try {
        await abandonCreation(
          { userId: user.id, meetingDate: date, projectName: props.project.name, title },
          progress.current,
          ports(),
        );
        await client.invalidateQueries({ queryKey: queryKeys.meetings.byProject(props.project.id) });
      } catch (e) {
        console.warn('Could not clean up the half-made meeting', e);
      }
    }
    reset();
    props.onOpenChange(false);
  };

  const transcribe = async (file: File, fromRecording: boolean, skipCheck = false) => {
    setTranscribing(true);
    const loading = fromRecording
      ? undefined
      : toast.loading('Transcribing audio…', { description: 'This may take a few moments' });
    try {
      const result = await transcribeAudio(file, props.project.id, skipCheck);
      setTranscript(result.transcript);
      setTranscribed(true);
      if (fromRecording)
        toast.success('Transcription complete!', { description: `Transcribed ${result.wordCount} words.` });
      else
        toast.success('Transcription complete', {
          ...(loading !== undefined ? { id: loading } : {}),
          description: `Transcribed ${result.wordCount} words. You can now review and edit the transcript.`,
        });
    } catch (e) {
      if (e instanceof NoSpeechHeard) {
        if (loading !== undefined) toast.dismiss(loading);
        toast.warning(NO_SPEECH_TEXTS.title, {
          description: NO_SPEECH_TEXTS.description,
          duration: NO_SPEECH_TEXTS.durationMs,
          action: { label: NO_SPEECH_TEXTS.action, onClick: () => void transcribe(file, fromRecording, true) },
        });
      } else
        toast.error(
          getUserMessage(e, 'Transcription failed. Try again.'),
          loading === undefined ? undefined : { id: loading },
        );
    } finally {
      setTranscribing(false);
    }
  };

  const recordingFile = (r: FinishedRecording) =>
    new File([r.blob], recordingFileName(r.blob.type, Date.now()), { type: r.blob.type || 'audio/webm' });

  const create = async () => {
    if (!user) return;
    const refusal = contentRefusal({
      mode,
      hasAudioFile: mode === 'upload_audio' && !!audioFile,
      hasRecording: mode === 'live_recording' && !!recording,
      transcript,
      hasTranscriptFile: mode === 'upload_transcript' && !!transcriptFile,
      audioTranscribed: transcribed,
    });
    if (refusal) return void toast.error(refusal.title, { description: refusal.description });
    setCreating(true);
    try {
      let content = transcript;
      if (mode === 'upload_transcript' && transcriptFile) {
        try {
          content = await readTranscriptFile(transcriptFile);
        } catch (e) {
          return void toast.error(e instanceof Error && e.message ? e.message : 'Failed to parse DOCX file');
        }
      }
      const madeOnDevice = onDeviceResult !== null;
      const privateRun = madeOnDevice && transcribed && mode === 'live_recording' && !!recording?.filePath;
      const choice = selectMeetingAudio({
        mode,
        hasAudioFile: !!audioFile,
        hasRecording: !!recording,
        recordingPath: recording?.filePath ?? null,
        recordingStaysLocal: madeOnDevice,
        privateRun,
      });
      const uploadFile =
        choice.upload === 'file'
          ? audioFile
          : choice.upload === 'recording' && recording
            ? recordingFile(recording)
            : null;
      const hasText = content.trim() !== '';
      const finalTitle = meetingTitle({
        title,
        uploadFileName: choice.upload === 'file' ? (audioFile?.name ?? null) : null,
        transcriptFileName: mode === 'upload_transcript' ? (transcriptFile?.name ?? null) : null,
        transcript: content,
        meetingDate: date,
      });
      const meetingId = await createMeeting(
        {
          userId: user.id,
          projectId: props.project.id,
          projectName: props.project.name,
          title: finalTitle,
          meetingDate: date,
          meetingType: type,
          source: uploadFile && hasText ? 'both' : uploadFile ? 'audio' : hasText ? 'transcript' : null,
          transcript: content,
          isTemporary: temporary,
          consentAcknowledged: mode === 'live_recording' && !!recording?.consentAcknowledged,
          upload: uploadFile
            ? { blob: uploadFile, fileName: uploadFile.name, mimeType: uploadFile.type || null }
            : null,
          recordingPath: choice.recordingPath,
          privateRun:
            privateRun && onDeviceResult
              ? {
                  transcript: onDeviceResult,
                  marks: { saving: onDevice.markSaving, saved: onDevice.markSaved, failed: onDevice.markSaveFailed },
                }
              : null,
        },
        progress.current,
        ports(),
      );
      toast.success('Meeting created successfully!');
      const generate = autoGenerate;
      progress.current = freshProgress();
      setRecording(null);
      reset();
      props.onOpenChange(false);
      const created: CreatedMeetingState = { createdBy: user.id };
      void navigate(`/projects/${props.project.id}/meetings/${meetingId}${generate ? '?autoGenerate=true' : ''}`, {
        state: created,
      });
      // The project's lists are marked stale, not refetched: the project page
      // is on its way out, and whatever shows them next loads them afresh.
      void client.invalidateQueries({ queryKey: queryKeys.meetings.byProject(props.project.id), refetchType: 'none' });
      void client.invalidateQueries({ queryKey: queryKeys.projects.all, refetchType: 'none' });
    } catch (e) {
      toast.error(creationFailureText(e));
    } finally {
      setCreating(false);
    }
  };

  const busy = creating || transcribing;
  return (
    <Dialog.Root
      open={props.open}
      onOpenChange={(o) => (o ? props.onOpenChange(true) : guardLeave(() => void close()))}
    >
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 bg-black/50" />
        <Dialog.Content className="fixed left-1/2 top-1/2 max-h-[90vh] w-[36rem] max-w-[95vw] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-lg bg-background p-6 shadow-lg">
          <Dialog.Title className="text-lg font-semibold">Add New Meeting</Dialog.Title>
          <Dialog.Description className="sr-only">Add a meeting to {props.project.name}</Dialog.Description>
          <div className="mt-3 flex flex-wrap gap-2" role="group" aria-label="Input mode">
            {MODES.map(([m, label]) => (
              <button
                key={m}
                type="button"
                aria-pressed={mode === m}
                className={`rounded border px-2 py-1 text-sm ${mode === m ? 'bg-primary text-primary-foreground' : ''}`}
                onClick={() => (m === mode ? undefined : guardLeave(() => setMode(m)))}
              >
                {label}
              </button>
            ))}
          </div>
          <div className="mt-3 flex flex-col gap-3 text-sm">
            <label className="flex flex-col gap-1">
              Meeting Title (optional)
              <input
                name="meeting-title"
                value={title}
                onChange={(e) => setTitle(e.target.value)}
                placeholder="Auto-generated if left blank"
                className="rounded border bg-transparent px-2 py-1"
              />
            </label>
            <label className="flex flex-col gap-1">
              Meeting Date
              <input
                type="date"
                required
                value={date}
                onChange={(e) => setDate(e.target.value)}
                className="rounded border bg-transparent px-2 py-1"
              />
            </label>
            <button type="button" className="self-start underline" onClick={() => setMore(!more)}>
              {more ? '− Hide options' : '+ More options'}
            </button>
            {more && (
              <label className="flex flex-col gap-1">
                Meeting Type
                <select
                  value={type}
                  onChange={(e) => setType(e.target.value)}
                  className="rounded border bg-transparent px-2 py-1"
                >
                  {MEETING_TYPES.filter(([v]) => v !== 'live_recording').map(([v, l]) => (
                    <option key={v} value={v}>
                      {l}
                    </option>
                  ))}
                </select>
              </label>
            )}
            {mode === 'upload_audio' && (
              <div className="flex flex-col gap-2">
                <AudioImportField
                  disabled={transcribing}
                  chosenFileName={audioFile?.name ?? null}
                  onImported={(confirmed) => {
                    const handoff = handOffImport(confirmed, { title, previousImportedTitle: importedTitle });
                    setAudioFile(handoff.audioFile);
                    setTitle(handoff.title);
                    setImportedTitle(handoff.importedTitle);
                    setTranscript(handoff.transcript);
                    setTranscribed(handoff.transcribed);
                    if (!transcribing) void transcribe(handoff.audioFile, false);
                  }}
                />
                {audioFile && (
                  <div className="flex gap-2">
                    <button
                      type="button"
                      disabled={transcribing}
                      className="rounded border px-2"
                      onClick={() => void transcribe(audioFile, false)}
                    >
                      {transcribing ? 'Transcribing...' : 'Transcribe'}
                    </button>
                    <button
                      type="button"
                      className="rounded border px-2"
                      onClick={() => {
                        setAudioFile(null);
                        setTranscribed(false);
                        setTranscript('');
                      }}
                    >
                      Clear
                    </button>
                    {transcribed && <span className="rounded bg-green-600/20 px-2">Transcribed</span>}
                  </div>
                )}
              </div>
            )}
            {mode === 'upload_transcript' && (
              <label className="flex flex-col gap-1">
                Transcript File
                <input
                  type="file"
                  aria-label="Choose transcript file"
                  accept=".txt,.md,.doc,.docx"
                  onChange={(e) => setTranscriptFile(e.target.files?.[0] ?? null)}
                />
              </label>
            )}
            {mode === 'paste_transcript' && (
              <label className="flex flex-col gap-1">
                Paste Transcript
                <textarea
                  name="paste-transcript"
                  rows={8}
                  value={transcript}
                  onChange={(e) => setTranscript(e.target.value)}
                  placeholder="Paste the meeting transcript here..."
                  className="rounded border bg-transparent p-2"
                />
              </label>
            )}
            {mode === 'live_recording' && (
              <div className="flex flex-col gap-2">
                {props.recorder?.({
                  onRecordingComplete: (r) => {
                    if (!openRef.current) {
                      if (r.filePath) void keeper.current.discard(r.filePath);
                      return;
                    }
                    setRecording(r);
                    setTranscript('');
                    setTranscribed(false);
                    resetOnDevice();
                  },
                  onRecordingCleared: () => {
                    if (recording?.filePath) void keeper.current.discard(recording.filePath);
                    setRecording(null);
                    setTranscript('');
                    setTranscribed(false);
                    resetOnDevice();
                  },
                }) ?? <p className="text-muted-foreground">The recorder is not available here.</p>}
                {recording?.filePath && onDevice.available ? (
                  <PrivateTranscribePanel
                    transcription={onDevice}
                    recordingPath={recording.filePath}
                    cloudBusy={transcribing}
                    onCloudTranscribe={() => void transcribe(recordingFile(recording), true)}
                  />
                ) : recording ? (
                  <button
                    type="button"
                    disabled={transcribing}
                    className="self-start rounded border px-2"
                    onClick={() => void transcribe(recordingFile(recording), true)}
                  >
                    {transcribing ? 'Transcribing...' : 'Transcribe Recording'}
                  </button>
                ) : null}
              </div>
            )}
            {(mode === 'upload_audio' || mode === 'live_recording') && transcribed && (
              <label className="flex flex-col gap-1">
                Transcript (you can edit)
                <textarea
                  rows={8}
                  value={transcript}
                  onChange={(e) => setTranscript(e.target.value)}
                  className="rounded border bg-transparent p-2"
                />
              </label>
            )}
            {mode === 'live_recording' && transcribed && onDeviceResult && (
              <p className="text-xs text-muted-foreground">
                {PRIVATE_MODE_COPY.form.doneNote} {PRIVATE_MODE_COPY.privacyPromise}
              </p>
            )}
            <label className="flex items-start gap-2">
              <input type="checkbox" checked={temporary} onChange={(e) => setTemporary(e.target.checked)} />
              <span>
                Temporary meeting
                <span className="block text-xs text-muted-foreground">
                  The recording is not stored. The transcript and minutes are deleted after 24 hours unless you keep the
                  meeting. Export anything you need before then.
                </span>
              </span>
            </label>
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={autoGenerate} onChange={(e) => setAutoGenerate(e.target.checked)} />
              Auto-generate summary after creation
            </label>
          </div>
          <FormFooter
            className="mt-4"
            onCancel={() => guardLeave(() => void close())}
            submitDisabled={busy}
            onSubmit={() => void create()}
            submitLabel={creating ? 'Creating...' : transcribing ? 'Transcribing...' : 'Create Meeting'}
          />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
