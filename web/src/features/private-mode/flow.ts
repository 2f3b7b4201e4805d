// One on-device transcription of the new-meeting form's recording as a pure
// state machine: model download, the transcription stages, saving, cancel,
// failure, and the consent step that is the only way on to the cloud.
export type TranscribeStage = 'decoding' | 'preparing' | 'transcribing' | 'speakers';
export type TranscribeTarget = 'on_device' | 'cloud';

export type FlowState =
  | { kind: 'idle' }
  | { kind: 'needs_model'; speakers: number }
  | { kind: 'downloading'; speakers: number; received: number; total: number }
  | { kind: 'transcribing'; speakers: number; stage: TranscribeStage; fraction: number }
  | { kind: 'transcribed' }
  | { kind: 'saving' }
  | { kind: 'saved' }
  | { kind: 'failed'; code: string; message: string }
  | { kind: 'cancelled'; partialKept: boolean }
  | { kind: 'cloud_consent'; from: FailedOrCancelled }
  | { kind: 'cloud' };

export type FailedOrCancelled = Extract<FlowState, { kind: 'failed' | 'cancelled' }>;

export type FlowEvent =
  | { type: 'begin'; speakers: number; modelsInstalled: boolean }
  | { type: 'download' }
  | { type: 'download_progress'; received: number; total: number }
  | { type: 'download_done' }
  | { type: 'progress'; stage: TranscribeStage; fraction: number }
  | { type: 'transcribed' }
  | { type: 'save' }
  | { type: 'saved' }
  | { type: 'save_failed' }
  | { type: 'error'; code: string; message: string }
  | { type: 'cancel' }
  | { type: 'toggle_off' }
  | { type: 'ask_cloud' }
  | { type: 'consent_to_cloud' }
  | { type: 'decline_cloud' }
  | { type: 'reset' };

export const initialFlowState: FlowState = { kind: 'idle' };

export const needsSpeakerModels = (speakers: number) => speakers >= 2;

export const isBusy = (state: FlowState) =>
  state.kind === 'downloading' || state.kind === 'transcribing' || state.kind === 'saving';

const startTranscribing = (speakers: number): FlowState => ({
  kind: 'transcribing',
  speakers,
  stage: 'decoding',
  fraction: 0,
});

const clampFraction = (f: number) => (Number.isFinite(f) ? Math.min(1, Math.max(0, f)) : 0);

/** The next state; the same object when the event does not apply to the state. */
export function transition(state: FlowState, event: FlowEvent): FlowState {
  switch (event.type) {
    case 'reset':
      return state.kind === 'idle' ? state : initialFlowState;
    case 'begin':
      if (state.kind !== 'idle' && state.kind !== 'failed' && state.kind !== 'cancelled') return state;
      return needsSpeakerModels(event.speakers) && !event.modelsInstalled
        ? { kind: 'needs_model', speakers: event.speakers }
        : startTranscribing(event.speakers);
    case 'download':
      return state.kind === 'needs_model'
        ? { kind: 'downloading', speakers: state.speakers, received: 0, total: 0 }
        : state;
    case 'download_progress':
      return state.kind === 'downloading' ? { ...state, received: event.received, total: event.total } : state;
    case 'download_done':
      return state.kind === 'downloading' ? startTranscribing(state.speakers) : state;
    case 'progress':
      return state.kind === 'transcribing'
        ? { ...state, stage: event.stage, fraction: clampFraction(event.fraction) }
        : state;
    case 'transcribed':
      return state.kind === 'transcribing' ? { kind: 'transcribed' } : state;
    case 'save':
      return state.kind === 'transcribed' ? { kind: 'saving' } : state;
    case 'saved':
      return state.kind === 'saving' ? { kind: 'saved' } : state;
    case 'save_failed':
      return state.kind === 'saving' ? { kind: 'transcribed' } : state;
    case 'error':
      if (state.kind !== 'downloading' && state.kind !== 'transcribing') return state;
      return event.code === 'cancelled'
        ? { kind: 'cancelled', partialKept: state.kind === 'downloading' }
        : { kind: 'failed', code: event.code, message: event.message };
    case 'cancel':
    case 'toggle_off':
      if (state.kind === 'downloading') return { kind: 'cancelled', partialKept: true };
      if (state.kind === 'transcribing' || state.kind === 'needs_model')
        return { kind: 'cancelled', partialKept: false };
      return state;
    case 'ask_cloud':
      return state.kind === 'failed' || state.kind === 'cancelled' ? { kind: 'cloud_consent', from: state } : state;
    case 'consent_to_cloud':
      return state.kind === 'cloud_consent' ? { kind: 'cloud' } : state;
    case 'decline_cloud':
      return state.kind === 'cloud_consent' ? state.from : state;
  }
}

/** Overall progress 0..100, or none where the bar is indeterminate or there is no run. */
export function overallPercent(state: FlowState): number | null {
  if (state.kind === 'downloading') return state.total > 0 ? Math.round((state.received / state.total) * 100) : 0;
  if (state.kind !== 'transcribing') return null;
  const end = needsSpeakerModels(state.speakers) ? 80 : 100;
  switch (state.stage) {
    case 'decoding':
      return Math.round(state.fraction * 5);
    case 'preparing':
      return 5 + Math.round(state.fraction * 5);
    case 'transcribing':
      return 10 + Math.round(state.fraction * (end - 10));
    case 'speakers':
      return null;
  }
}

const STAGES: readonly TranscribeStage[] = ['decoding', 'preparing', 'transcribing', 'speakers'];

/** A stage word from the core; an unknown one is shown as the general transcribing stage. */
export const toStage = (word: string): TranscribeStage =>
  (STAGES as readonly string[]).includes(word) ? (word as TranscribeStage) : 'transcribing';
