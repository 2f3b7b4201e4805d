// The private-mode commands as the feature calls them: one command each,
// progress channels made per call and closed when the call ends, and every
// rejection turned into the core's {code, message}.
import {
  cancelModelDownload,
  cancelTranscription,
  Channel,
  CommandError,
  deleteSpeakerModels,
  downloadProgress,
  privateModeStatus,
  transcribeProgress,
  transcribeRecording,
  downloadSpeakerModels as downloadSpeakerModelsCommand,
  type DownloadProgress,
  type LocalTranscript,
  type PrivateModeStatus,
  type TranscribeProgress,
} from '../../bridge';
import { pageMessageForCode } from './copy';

export interface PrivateModeError {
  code: string;
  message: string;
}

export interface PrivateModeCommands {
  getPrivateModeStatus(): Promise<PrivateModeStatus>;
  downloadSpeakerModels(onProgress: (p: DownloadProgress) => void): Promise<void>;
  cancelModelDownload(): Promise<void>;
  deleteSpeakerModels(): Promise<number>;
  transcribeRecording(
    filePath: string,
    speakers: number,
    onProgress: (p: TranscribeProgress) => void,
    locale?: string,
  ): Promise<LocalTranscript>;
  cancelTranscription(): Promise<void>;
}

async function withChannel<M, T>(
  decode: (v: unknown) => M,
  onMessage: (m: M) => void,
  run: (channel: Channel<M>) => Promise<T>,
): Promise<T> {
  const channel = new Channel<M>(onMessage, decode);
  try {
    return await run(channel);
  } finally {
    channel.close();
  }
}

export const privateModeCommands: PrivateModeCommands = {
  getPrivateModeStatus: () => privateModeStatus(),
  downloadSpeakerModels: (onProgress) =>
    withChannel(downloadProgress, onProgress, (ch) => downloadSpeakerModelsCommand(ch)).then(() => undefined),
  cancelModelDownload: () => cancelModelDownload().then(() => undefined),
  deleteSpeakerModels: () => deleteSpeakerModels(),
  transcribeRecording: (filePath, speakers, onProgress, locale) =>
    withChannel(transcribeProgress, onProgress, (ch) => transcribeRecording(filePath, speakers, locale ?? null, ch)),
  cancelTranscription: () => cancelTranscription().then(() => undefined),
};

/** The core's {code, message} of a rejection; anything else is "engine" with the error's own text. */
export function toPrivateModeError(rejection: unknown): PrivateModeError {
  const value = rejection instanceof CommandError ? rejection.value : rejection;
  if (value && typeof value === 'object' && 'code' in value && 'message' in value) {
    const { code, message } = value as { code: unknown; message: unknown };
    const codeText = String(code);
    return { code: codeText, message: pageMessageForCode(codeText, String(message)) };
  }
  const message = rejection instanceof Error ? rejection.message : String(rejection);
  return { code: 'engine', message };
}
