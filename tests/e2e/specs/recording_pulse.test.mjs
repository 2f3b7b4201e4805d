// A 30 s recording from the panel against a real PulseAudio server: a tone
// played into the default sink the whole time must be in the saved file from
// its first second to its last, with no gap. Runs in the PulseAudio suite
// (scripts/suites/25-pulse.sh), whose private server has the null sink
// pv_sink as its default sink; elsewhere it is skipped.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { useApp } from '../lib/app.mjs';
import { click, finishedRecordings, openRecorder, signedIn, startFromPanel } from '../lib/recorder.mjs';

const run = promisify(execFile);
const pulse = process.env.QUORVEL_TEST_PULSE === '1' && process.env.PULSE_SERVER;
const skip = pulse ? false : 'needs the PulseAudio servers of tests/pulse/pulse-env.sh';

const TONE_HZ = 1000;
const RECORD_SECONDS = 30;

/** Plays a sine into the default sink until stopped (float32le 48 kHz stereo). */
function playTone(seconds) {
  const rate = 48000;
  const samples = new Float32Array(rate * seconds * 2);
  for (let i = 0; i < rate * seconds; i++) {
    const v = 0.4 * Math.sin((2 * Math.PI * TONE_HZ * i) / rate);
    samples[2 * i] = v;
    samples[2 * i + 1] = v;
  }
  const player = spawn('pacat', ['--playback', '--raw', '--format=float32le', '--rate=48000', '--channels=2'], {
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  player.stdin.on('error', () => {}); // stopped before it had everything
  player.stdin.end(Buffer.from(samples.buffer));
  return () => player.kill('SIGTERM');
}

/** The 16-bit mono samples and rate of a WAV file. */
function readWav(file) {
  const bytes = readFileSync(file);
  let at = 12;
  let rate = 0;
  let channels = 0;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      channels = bytes.readUInt16LE(at + 10);
      rate = bytes.readUInt32LE(at + 12);
    } else if (id === 'data') {
      const data = bytes.subarray(at + 8, at + 8 + Math.min(size, bytes.length - at - 8));
      const frames = Math.floor(data.length / (2 * channels));
      const mono = new Float64Array(frames);
      for (let i = 0; i < frames; i++) mono[i] = data.readInt16LE(i * 2 * channels) / 32768;
      return { rate, samples: mono };
    }
    at += 8 + size + (size % 2);
  }
  throw new Error(`${file} holds no audio data`);
}

/** The share of a block's energy at `hz` (Goertzel), 0 to 1. */
function toneShare(block, rate, hz) {
  const k = (2 * Math.cos((2 * Math.PI * hz) / rate));
  let s1 = 0;
  let s2 = 0;
  let energy = 0;
  for (const x of block) {
    const s = x + k * s1 - s2;
    s2 = s1;
    s1 = s;
    energy += x * x;
  }
  const power = s1 * s1 + s2 * s2 - k * s1 * s2;
  // A pure sine of energy E gives a power of about E * n / 2.
  return energy > 0 ? Math.min(1, power / ((energy * block.length) / 2)) : 0;
}

describe('recording from the panel against PulseAudio', { skip }, () => {
  // The real capture backend, not the synthetic one the other suites use.
  const session = useApp({ backend: true, prepare: () => ({ env: { QUORVEL_AUDIO_BACKEND: '' } }) });

  test('a 30 s recording holds the tone played into the sink', { timeout: 110000 }, async () => {
    const { page } = session.app;
    await signedIn(session);
    await openRecorder(page);
    const stopTone = playTone(RECORD_SECONDS + 30);
    const work = mkdtempSync(join(tmpdir(), 'quorvel-pulse-e2e-'));
    try {
      await startFromPanel(page);
      await page.waitForFunction(
        (s) => {
          const [m, ss] = (document.querySelector('[data-testid="recording-timer"]')?.textContent ?? '0:00').split(':');
          return Number(m) * 60 + Number(ss) >= s;
        },
        { timeout: (RECORD_SECONDS + 25) * 1000, polling: 250 },
        RECORD_SECONDS,
      );
      assert.equal(await page.$('::-p-text(No System Audio)'), null);
      await click(page, 'button', 'Stop');
      await page.waitForSelector('audio[aria-label="Recorded audio"]', { timeout: 60000 });
      stopTone();
      const files = finishedRecordings(session.dirs);
      assert.equal(files.length, 1);
      const wav = join(work, 'recording.wav');
      await run('opusdec', ['--quiet', '--rate', '16000', files[0], wav]);
      const { rate, samples } = readWav(wav);
      const seconds = samples.length / rate;
      assert.ok(seconds >= RECORD_SECONDS - 1 && seconds <= RECORD_SECONDS + 5, `the file holds ${seconds} s`);
      // Every whole second but the first and the last carries the tone.
      const weak = [];
      for (let s = 1; s + 1 < Math.floor(seconds); s++) {
        const block = samples.subarray(s * rate, (s + 1) * rate);
        const rms = Math.sqrt(block.reduce((sum, x) => sum + x * x, 0) / block.length);
        const share = toneShare(block, rate, TONE_HZ);
        if (rms < 0.02 || share < 0.8) weak.push({ second: s, rms: rms.toFixed(4), share: share.toFixed(3) });
      }
      assert.deepEqual(weak, []);
      assert.match(await page.evaluate(() => document.body.innerText), /Duration: 0:3\d/);
    } finally {
      stopTone();
      rmSync(work, { recursive: true, force: true });
    }
  });
});
