// The core's private-mode records as typed data: the status with its model
// rows, the download and transcription progress messages, and the transcript.
// Floats the core could not write (not finite) arrive as null.
import { array, boolean, nullable, number, object, string, type Decoder } from './decode';

export const speakerModelStatus = object({
  id: string,
  label: string,
  bytes: number,
  installed: boolean,
  partialBytes: number,
});
export type SpeakerModelStatus = ReturnType<typeof speakerModelStatus>;

export const privateModeStatusRecord = object({
  supported: boolean,
  models: array(speakerModelStatus),
  modelsInstalled: boolean,
  modelsBytes: number,
  freeDiskBytes: nullable(number),
  downloading: boolean,
  transcribing: boolean,
});
export type PrivateModeStatus = ReturnType<typeof privateModeStatusRecord>;

export const downloadProgress = object({ modelId: string, received: number, total: number });
export type DownloadProgress = ReturnType<typeof downloadProgress>;

/** A fraction the core wrote as null (not finite) is kept as NaN for the page's own clamping. */
const fraction: Decoder<number> = (v) => (v === null ? Number.NaN : number(v));
export const transcribeProgress = object({ stage: string, fraction });
export type TranscribeProgress = ReturnType<typeof transcribeProgress>;

export const localSegment = object({ start: nullable(number), end: nullable(number), text: string, speaker: string });
export type LocalSegment = ReturnType<typeof localSegment>;

export const localTranscript = object({
  text: string,
  segments: array(localSegment),
  durationSeconds: nullable(number),
  engine: string,
  locale: string,
  speakerCount: number,
});
export type LocalTranscript = ReturnType<typeof localTranscript>;
