// @vitest-environment node
// Videos written here with the same container library: an MP4 and a MOV
// with AAC, a WebM and a Matroska file with Opus, and an MP4 with video only. Packets
// carry placeholder bytes: a copy that tried to decode them would fail.
import {
  ALL_FORMATS,
  BlobSource,
  BufferTarget,
  EncodedAudioPacketSource,
  EncodedPacket,
  EncodedPacketSink,
  EncodedVideoPacketSource,
  Input,
  MkvOutputFormat,
  MovOutputFormat,
  Mp4OutputFormat,
  Output,
  WebMOutputFormat,
  type OutputFormat,
} from 'mediabunny';
import { describe, expect, it } from 'vitest';
import { AudioExtractionError, extractAudioTrack, extractedFileName } from './extract';

const AAC = { codec: 'mp4a.40.2', sampleRate: 48000, numberOfChannels: 2, description: new Uint8Array([0x11, 0x90]) };
const OPUS = { codec: 'opus', sampleRate: 48000, numberOfChannels: 2 };
// A baseline H.264 configuration record (SPS/PPS of a 16x16 picture).
const AVC = {
  codec: 'avc1.42c00a',
  codedWidth: 16,
  codedHeight: 16,
  description: new Uint8Array([
    0x01, 0x42, 0xc0, 0x0a, 0xff, 0xe1, 0x00, 0x09, 0x67, 0x42, 0xc0, 0x0a, 0xd9, 0x1f, 0x90, 0x11, 0x00, 0x01, 0x00,
    0x04, 0x68, 0xcb, 0x83, 0xcb,
  ]),
};

// WebM holds only the VP and AV1 video codecs.
const VP8 = { codec: 'vp8', codedWidth: 16, codedHeight: 16 };

interface Tracks {
  audio?: { codec: 'aac' | 'opus'; config: AudioDecoderConfig; packets: number; offset?: number };
  video?: boolean;
}

async function writeVideo(format: OutputFormat, tracks: Tracks): Promise<ArrayBuffer> {
  const target = new BufferTarget();
  const output = new Output({ format, target });
  const webm = format instanceof WebMOutputFormat;
  const video = tracks.video ? new EncodedVideoPacketSource(webm ? 'vp8' : 'avc') : null;
  const audio = tracks.audio ? new EncodedAudioPacketSource(tracks.audio.codec) : null;
  if (video) output.addVideoTrack(video);
  if (audio) output.addAudioTrack(audio);
  await output.start();
  if (video) {
    for (let i = 0; i < 3; i++) {
      const packet = new EncodedPacket(new Uint8Array([0, 0, 0, 1, 0x65, i]), i === 0 ? 'key' : 'delta', i / 10, 0.1);
      await video.add(packet, i === 0 ? { decoderConfig: (webm ? VP8 : AVC) as VideoDecoderConfig } : undefined);
    }
  }
  if (audio && tracks.audio) {
    for (let i = 0; i < tracks.audio.packets; i++) {
      const at = (tracks.audio.offset ?? 0) + i * 0.02;
      const packet = new EncodedPacket(new Uint8Array([i, 1, 2, 3, 4, 5]), 'key', at, 0.02);
      await audio.add(packet, i === 0 ? { decoderConfig: tracks.audio.config } : undefined);
    }
  }
  await output.finalize();
  return target.buffer!;
}

async function audioPackets(file: File) {
  const input = new Input({ formats: ALL_FORMATS, source: new BlobSource(file) });
  const tracks = await input.getTracks();
  const audio = await input.getPrimaryAudioTrack();
  const packets = [];
  for await (const p of new EncodedPacketSink(audio!).packets()) packets.push(p);
  return { tracks: tracks.map((t) => t.type), codec: audio!.codec, packets };
}

describe('extractAudioTrack', () => {
  it.each([
    ['an MP4 with AAC', new Mp4OutputFormat(), 'talk.mp4', 'aac', AAC, 'talk.m4a', 'audio/mp4'],
    ['a MOV with AAC', new MovOutputFormat(), 'talk.final.mov', 'aac', AAC, 'talk.final.m4a', 'audio/mp4'],
    ['a WebM video with Opus', new WebMOutputFormat(), 'demo.webm', 'opus', OPUS, 'demo.webm', 'audio/webm'],
    ['a Matroska video with Opus', new MkvOutputFormat(), 'call.mkv', 'opus', OPUS, 'call.webm', 'audio/webm'],
  ] as const)('copies the sound of %s without re-encoding', async (_n, format, name, codec, config, outName, type) => {
    const bytes = await writeVideo(format, { video: true, audio: { codec, config, packets: 25, offset: 3 } });
    const video = new File([bytes], name, { type: 'video/x-test', lastModified: 1_700_000_000_000 });
    const audio = await extractAudioTrack(video);

    expect(audio).toMatchObject({ name: outName, type, lastModified: 1_700_000_000_000 });
    const read = await audioPackets(audio);
    expect(read.tracks).toEqual(['audio']);
    expect(read.codec).toBe(codec);
    expect(read.packets.map((p) => Array.from(p.data))).toEqual(
      Array.from({ length: 25 }, (_, i) => [i, 1, 2, 3, 4, 5]),
    );
    expect(read.packets[0]!.timestamp).toBe(0);
  });

  it('refuses a video without sound', async () => {
    const bytes = await writeVideo(new Mp4OutputFormat(), { video: true });
    const failure = extractAudioTrack(new File([bytes], 'silent.mp4', { type: 'video/mp4' }));
    await expect(failure).rejects.toEqual(
      new AudioExtractionError('This video has no sound to transcribe.', 'no_audio'),
    );
    await expect(failure).rejects.toMatchObject({ reason: 'no_audio' });
  });

  it('refuses a file that is no readable video', async () => {
    const failure = extractAudioTrack(new File([new Uint8Array(256).fill(7)], 'broken.mov'));
    await expect(failure).rejects.toMatchObject({ reason: 'unreadable', message: "We couldn't read this video file." });
  });

  it('refuses a video over 2 GB before reading it', async () => {
    const huge = { size: 2_147_483_649, name: 'big.mov' } as File;
    await expect(extractAudioTrack(huge)).rejects.toMatchObject({ reason: 'too_large' });
  });

  it.each([
    ['clip.mov', 'm4a', 'clip.m4a'],
    ['.mov', 'm4a', 'recording.m4a'],
    ['noext', 'webm', 'noext.webm'],
  ])('names the audio of %j', (name, ext, out) => {
    expect(extractedFileName(name, ext)).toBe(out);
  });
});
