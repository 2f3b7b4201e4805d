// A scripted recording core behind the one fake shell, for the engine's and
// the controller's tests: a status that follows the commands, a warning queue,
// a level, files by path, and hooks to hold a command's answer or make it fail.
import { FakeShell, installFakeShell } from '../../../test/fakeShell';

export interface Deferred {
  promise: Promise<void>;
  resolve: () => void;
}

export function deferred(): Deferred {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

export class FakeCore {
  readonly shell: FakeShell;
  status = 'idle';
  level = 0;
  warnings: string[] = [];
  microphone = 'granted';
  files = new Map<string, number[]>();
  recovery: Record<string, unknown> | null = null;
  /** Commands that fail with the given core text. */
  failures = new Map<string, string>();
  /** Commands whose answer waits until the deferred resolves. */
  holds = new Map<string, Deferred>();
  private nextFile = 1;
  readonly uninstall: () => void;

  constructor() {
    const { shell, uninstall } = installFakeShell();
    this.shell = shell;
    this.uninstall = uninstall;
    const on = (cmd: string, body: (args: Record<string, unknown>) => unknown) =>
      shell.handle(cmd, async (args) => {
        const hold = this.holds.get(cmd);
        if (hold) await hold.promise;
        const failure = this.failures.get(cmd);
        if (failure !== undefined) throw failure;
        return body(args);
      });
    on('get_capabilities', () => ({
      hasMicrophone: true,
      hasSystemAudio: true,
      canPause: true,
      maxDurationSeconds: 14400,
      supportedFormats: ['audio/ogg'],
      limitations: [],
    }));
    on('check_permissions', () => ({ microphone: this.microphone, system_audio: 'granted' }));
    on('request_permissions', () => ({ microphone: this.microphone, system_audio: 'granted' }));
    on('start_recording', () => {
      if (this.status === 'recording' || this.status === 'paused') throw 'Already recording';
      this.status = 'recording';
    });
    on('pause_recording', () => {
      if (this.status !== 'recording') throw 'Recording not active';
      this.status = 'paused';
    });
    on('resume_recording', () => void (this.status = 'recording'));
    on('stop_recording', () => {
      if (this.status !== 'recording' && this.status !== 'paused') throw 'Recording not active';
      this.status = 'stopped';
      return this.finishFile('recording');
    });
    on('stop_recording_for_recovery', () => {
      const live = this.status === 'recording' || this.status === 'paused';
      if (live)
        this.recovery = { id: 'session-1', projectId: null, duration: 12, savedAt: 1_700_000_000, chunkCount: 2 };
      this.status = 'idle';
      return live;
    });
    on('cancel_recording', () => void (this.status = 'idle'));
    on('get_status', () => this.status);
    on('get_audio_level', () => ({ level: this.level, peak: this.level, isClipping: false }));
    on('save_chunk', () => null);
    on('get_recovery_info', () => this.recovery);
    on('recover_session', () => {
      this.recovery = null;
      return this.finishFile('recovered');
    });
    on('dismiss_recovery', () => void (this.recovery = null));
    on('read_recording_file', (args) => {
      const bytes = this.files.get(String(args.filePath));
      if (!bytes) throw 'Failed to read recording file: No such file or directory';
      return bytes;
    });
    on('discard_recording_file', (args) => void this.files.delete(String(args.filePath)));
    on('get_capture_error', () => this.warnings.shift() ?? null);
    on('get_system_audio_capturing', () => true);
    on('close_main_window', () => null);
  }

  private finishFile(stem: string) {
    const path = `/rec/${stem}_${this.nextFile++}.ogg`;
    this.files.set(path, [0x4f, 0x67, 0x67, 0x53, this.nextFile]);
    return {
      data: path,
      isFilePath: true,
      metadata: {
        duration: 12,
        sampleRate: 16000,
        channels: 1,
        format: 'audio/ogg',
        hasSystemAudio: true,
        fileSizeBytes: 5,
      },
    };
  }

  hold(cmd: string): Deferred {
    const d = deferred();
    this.holds.set(cmd, d);
    return d;
  }

  release(cmd: string): void {
    this.holds.get(cmd)?.resolve();
    this.holds.delete(cmd);
  }

  count(cmd: string): number {
    return this.shell.calls.filter((c) => c.cmd === cmd).length;
  }

  commands(): string[] {
    return this.shell.calls.map((c) => c.cmd);
  }
}

/** jsdom's Blob has no arrayBuffer(); FileReader reads it (on real timers). */
export const blobBytes = (blob: Blob) =>
  new Promise<Uint8Array>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
