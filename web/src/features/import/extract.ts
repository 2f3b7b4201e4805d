// The sound of a video as an audio-only file, by copying its primary audio
// track's packets into a new container without re-encoding: AAC into MP4
// (.m4a), Opus into WebM. The video is read in pieces from the file; only
// the new audio file is held in memory.
import {
  ALL_FORMATS,
  BlobSource,
  BufferTarget,
  EncodedAudioPacketSource,
  EncodedPacketSink,
  Input,
  Mp4OutputFormat,
  Output,
  WebMOutputFormat,
  type InputAudioTrack,
} from 'mediabunny';
import { MAX_VIDEO_INPUT_BYTES } from './model';

export type AudioExtractionReason = 'too_large' | 'no_audio' | 'unsupported_codec' | 'unreadable';

export class AudioExtractionError extends Error {
  constructor(
    message: string,
    readonly reason: AudioExtractionReason,
  ) {
    super(message);
    this.name = 'AudioExtractionError';
  }
}

const TEXT = {
  too_large: 'This video is over 2 GB. Export just the audio and import that instead.',
  unreadableVideo: "We couldn't read this video file.",
  no_audio: 'This video has no sound to transcribe.',
  unsupported_codec: "Can't read the audio in this video. Export the audio as MP3 or M4A and import that instead.",
  unreadableAudio: "We couldn't read the audio in this video.",
} as const;

const OUTPUTS = {
  aac: { extension: 'm4a', mimeType: 'audio/mp4', format: () => new Mp4OutputFormat() },
  opus: { extension: 'webm', mimeType: 'audio/webm', format: () => new WebMOutputFormat() },
} as const;

/** The video's name without its last extension ("recording" when nothing is left), with the new extension. */
export function extractedFileName(videoName: string, extension: string): string {
  const dot = videoName.lastIndexOf('.');
  const stem = (dot >= 0 ? videoName.slice(0, dot) : videoName) || 'recording';
  return `${stem}.${extension}`;
}

async function primaryAudioTrack(input: Input): Promise<InputAudioTrack | null> {
  try {
    return await input.getPrimaryAudioTrack();
  } catch {
    throw new AudioExtractionError(TEXT.unreadableVideo, 'unreadable');
  }
}

export async function extractAudioTrack(video: File): Promise<File> {
  if (video.size > MAX_VIDEO_INPUT_BYTES) throw new AudioExtractionError(TEXT.too_large, 'too_large');
  const input = new Input({ formats: ALL_FORMATS, source: new BlobSource(video) });
  try {
    const track = await primaryAudioTrack(input);
    if (!track) throw new AudioExtractionError(TEXT.no_audio, 'no_audio');
    const codec = track.codec;
    const decoderConfig = await track.getDecoderConfig().catch(() => null);
    if ((codec !== 'aac' && codec !== 'opus') || !decoderConfig) {
      throw new AudioExtractionError(TEXT.unsupported_codec, 'unsupported_codec');
    }
    const out = OUTPUTS[codec];
    const target = new BufferTarget();
    const output = new Output({ format: out.format(), target });
    const source = new EncodedAudioPacketSource(codec);
    output.addAudioTrack(source);
    await output.start();

    let first: number | null = null;
    let copied = 0;
    for await (const packet of new EncodedPacketSink(track).packets()) {
      // Start the copy at 0 whatever the video's own offset (a shift of any size).
      first ??= packet.timestamp;
      const shifted = packet.clone({ timestamp: Math.max(0, packet.timestamp - first) });
      await source.add(shifted, copied === 0 ? { decoderConfig } : undefined);
      copied += 1;
    }
    if (copied === 0) {
      await output.cancel();
      throw new AudioExtractionError(TEXT.unreadableAudio, 'unreadable');
    }
    source.close();
    await output.finalize();
    if (!target.buffer || target.buffer.byteLength === 0) {
      throw new AudioExtractionError(TEXT.unreadableAudio, 'unreadable');
    }
    return new File([target.buffer], extractedFileName(video.name, out.extension), {
      type: out.mimeType,
      lastModified: video.lastModified,
    });
  } catch (e) {
    if (e instanceof AudioExtractionError) throw e;
    throw new AudioExtractionError(TEXT.unreadableAudio, 'unreadable');
  } finally {
    input.dispose();
  }
}
