// Drives one on-device transcription of the form's recording through the
// flow machine: the model download when two or more people spoke and the
// models are missing, the transcription with its stages, cancel, and the
// consent step. Nothing here starts the cloud transcription.
import { useCallback, useReducer, useRef, useState } from 'react';
import type { LocalTranscript } from '../../bridge';
import { privateModeCommands, toPrivateModeError, type PrivateModeCommands } from './commands';
import {
  initialFlowState,
  needsSpeakerModels,
  toStage,
  transition,
  type FlowEvent,
  type FlowState,
  type TranscribeTarget,
} from './flow';
import type { PrivateModeState } from './usePrivateMode';

export interface PrivateTranscription {
  available: boolean;
  modelsBytes: number;
  target: TranscribeTarget;
  setTarget: (next: TranscribeTarget) => void;
  speakers: number;
  setSpeakers: (n: number) => void;
  state: FlowState;
  result: LocalTranscript | null;
  start: (filePath: string) => Promise<LocalTranscript | null>;
  downloadAndStart: (filePath: string) => Promise<LocalTranscript | null>;
  cancel: () => void;
  askCloud: () => void;
  consentToCloud: () => void;
  declineCloud: () => void;
  markSaving: () => void;
  markSaved: () => void;
  markSaveFailed: () => void;
  reset: () => void;
}

const STATUS_CHANGING_CODES = ['model_missing', 'hash_mismatch'];

export function usePrivateTranscription(
  privateMode: PrivateModeState,
  commands: PrivateModeCommands = privateModeCommands,
): PrivateTranscription {
  const [state, dispatch] = useReducer(transition, initialFlowState);
  // The latest state for callbacks that run after awaits.
  const stateRef = useRef(state);
  stateRef.current = state;
  const send = useCallback((event: FlowEvent) => {
    stateRef.current = transition(stateRef.current, event);
    dispatch(event);
  }, []);

  const [choice, setChoice] = useState<TranscribeTarget | null>(null);
  const [speakers, setSpeakers] = useState(2);
  const [result, setResult] = useState<LocalTranscript | null>(null);
  const { available, status, preferOnDevice, refreshStatus } = privateMode;
  const target: TranscribeTarget = !available ? 'cloud' : (choice ?? (preferOnDevice ? 'on_device' : 'cloud'));

  const runTranscription = useCallback(
    async (filePath: string, count: number): Promise<LocalTranscript | null> => {
      try {
        const transcript = await commands.transcribeRecording(filePath, count, (p) =>
          send({ type: 'progress', stage: toStage(p.stage), fraction: p.fraction }),
        );
        setResult(transcript);
        send({ type: 'transcribed' });
        return transcript;
      } catch (rejection) {
        const error = toPrivateModeError(rejection);
        send({ type: 'error', ...error });
        if (STATUS_CHANGING_CODES.includes(error.code)) void refreshStatus();
        return null;
      }
    },
    [commands, refreshStatus, send],
  );

  const start = useCallback(
    async (filePath: string) => {
      setResult(null);
      const needModels = needsSpeakerModels(speakers) && status?.modelsInstalled !== true;
      send({ type: 'begin', speakers, modelsInstalled: !needModels });
      if (needModels) return null;
      return runTranscription(filePath, speakers);
    },
    [runTranscription, send, speakers, status?.modelsInstalled],
  );

  const downloadAndStart = useCallback(
    async (filePath: string) => {
      send({ type: 'download' });
      try {
        await commands.downloadSpeakerModels((p) =>
          send({ type: 'download_progress', received: p.received, total: p.total }),
        );
      } catch (rejection) {
        send({ type: 'error', ...toPrivateModeError(rejection) });
        void refreshStatus();
        return null;
      }
      await refreshStatus();
      // A cancel that came after the last piece leaves the run cancelled.
      if (stateRef.current.kind !== 'downloading') return null;
      send({ type: 'download_done' });
      return runTranscription(filePath, speakers);
    },
    [commands, refreshStatus, runTranscription, send, speakers],
  );

  const stopRunning = useCallback(() => {
    const kind = stateRef.current.kind;
    if (kind === 'downloading') void commands.cancelModelDownload().catch(() => {});
    if (kind === 'transcribing') void commands.cancelTranscription().catch(() => {});
  }, [commands]);

  const cancel = useCallback(() => {
    stopRunning();
    send({ type: 'cancel' });
  }, [send, stopRunning]);

  const setTarget = useCallback(
    (next: TranscribeTarget) => {
      const kind = stateRef.current.kind;
      if (next === 'cloud' && (kind === 'downloading' || kind === 'transcribing')) {
        stopRunning();
        send({ type: 'toggle_off' });
      }
      setChoice(next);
    },
    [send, stopRunning],
  );

  const reset = useCallback(() => {
    setResult(null);
    setChoice(null);
    send({ type: 'reset' });
  }, [send]);

  return {
    available,
    modelsBytes: status?.modelsBytes ?? 0,
    target,
    setTarget,
    speakers,
    setSpeakers,
    state,
    result,
    start,
    downloadAndStart,
    cancel,
    askCloud: useCallback(() => send({ type: 'ask_cloud' }), [send]),
    consentToCloud: useCallback(() => send({ type: 'consent_to_cloud' }), [send]),
    declineCloud: useCallback(() => send({ type: 'decline_cloud' }), [send]),
    markSaving: useCallback(() => send({ type: 'save' }), [send]),
    markSaved: useCallback(() => send({ type: 'saved' }), [send]),
    markSaveFailed: useCallback(() => send({ type: 'save_failed' }), [send]),
    reset,
  };
}
