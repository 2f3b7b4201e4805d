// The file under review: name, format, size and length, and a player with
// the 64-bar waveform as its seek bar (a plain progress bar until the
// waveform is ready). Files the waveform is not drawn for get the plain
// media player with a note instead.
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { Pause, Play } from 'lucide-react';
import { formatDuration, formatFileSize } from '../../lib/format';
import type { ImportFileMetadata } from './model';
import { useObjectUrl } from './useObjectUrl';
import { generateWaveform, type WaveformData } from './waveform';

export const PREVIEW_LIMITED_TEXT = 'Preview may be limited for this audio format';

type WaveformState = { kind: 'pending' } | { kind: 'ready'; data: WaveformData } | { kind: 'none' };

export function AudioImportPreview({ file, metadata }: { file: File; metadata: ImportFileMetadata }) {
  const url = useObjectUrl(file);
  const audio = useRef<HTMLAudioElement>(null);
  const [waveform, setWaveform] = useState<WaveformState>({ kind: 'pending' });
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const [elementLength, setElementLength] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    setWaveform({ kind: 'pending' });
    void generateWaveform(file, metadata.durationSeconds).then((data) => {
      if (live) setWaveform(data ? { kind: 'ready', data } : { kind: 'none' });
    });
    return () => {
      live = false;
    };
  }, [file, metadata.durationSeconds]);

  const length =
    metadata.durationSeconds ?? (waveform.kind === 'ready' ? waveform.data.durationSeconds : null) ?? elementLength;
  const fraction = length ? Math.min(1, position / length) : 0;

  const seekTo = (next: number) => {
    if (!audio.current || !length) return;
    const clamped = Math.min(1, Math.max(0, next));
    audio.current.currentTime = clamped * length;
    setPosition(clamped * length);
  };
  const onClick = (e: MouseEvent<HTMLDivElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    if (box.width > 0) seekTo((e.clientX - box.left) / box.width);
  };
  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'ArrowRight' || e.key === 'ArrowUp') seekTo(fraction + 0.05);
    else if (e.key === 'ArrowLeft' || e.key === 'ArrowDown') seekTo(fraction - 0.05);
    else return;
    e.preventDefault();
  };
  const toggle = () => {
    const el = audio.current;
    if (!el) return;
    if (el.paused) void el.play().catch(() => setPlaying(false));
    else el.pause();
  };

  const slider = {
    role: 'slider',
    tabIndex: 0,
    'aria-label': 'Audio playback position',
    'aria-valuemin': 0,
    'aria-valuemax': 100,
    'aria-valuenow': Math.round(fraction * 100),
    onClick,
    onKeyDown: onKey,
  } as const;

  return (
    <div className="space-y-3 rounded-md border border-border p-3">
      <div className="flex flex-wrap items-center gap-2">
        <span className="font-medium break-all">{metadata.fileName}</span>
        <span className="rounded bg-muted px-1.5 py-0.5 text-xs">{metadata.formatLabel}</span>
        <span className="text-sm text-muted-foreground">{formatFileSize(Math.round(metadata.sizeBytes / 1024))}</span>
        {length !== null && <span className="text-sm text-muted-foreground">{formatDuration(length)}</span>}
      </div>
      {waveform.kind === 'none' ? (
        <div className="space-y-1">
          {url && <audio controls src={url} preload="metadata" className="w-full" />}
          <p className="text-sm text-muted-foreground">{PREVIEW_LIMITED_TEXT}</p>
        </div>
      ) : (
        <div className="flex items-center gap-3">
          {url && (
            <audio
              ref={audio}
              src={url}
              preload="metadata"
              onPlay={() => setPlaying(true)}
              onPause={() => setPlaying(false)}
              onEnded={() => setPlaying(false)}
              onTimeUpdate={(e) => setPosition(e.currentTarget.currentTime)}
              onLoadedMetadata={(e) => {
                const d = e.currentTarget.duration;
                if (Number.isFinite(d) && d > 0) setElementLength(d);
              }}
            />
          )}
          <button
            type="button"
            onClick={toggle}
            aria-label={playing ? 'Pause audio' : 'Play audio'}
            className="rounded-full border border-border p-2"
          >
            {playing ? <Pause aria-hidden className="h-4 w-4" /> : <Play aria-hidden className="h-4 w-4" />}
          </button>
          {waveform.kind === 'ready' ? (
            <div {...slider} className="flex h-8 flex-1 cursor-pointer items-center gap-px">
              {waveform.data.peaks.map((peak, i) => (
                <span
                  key={i}
                  className={i / waveform.data.peaks.length < fraction ? 'flex-1 bg-primary' : 'flex-1 bg-muted'}
                  style={{ height: `${Math.max(2, peak * 28)}px` }}
                />
              ))}
            </div>
          ) : (
            <div {...slider} className="h-2 flex-1 cursor-pointer overflow-hidden rounded bg-muted">
              <span className="block h-full bg-primary" style={{ width: `${fraction * 100}%` }} />
            </div>
          )}
          <span className="text-sm tabular-nums">
            {formatDuration(position)}
            {length !== null && ` / ${formatDuration(length)}`}
          </span>
        </div>
      )}
    </div>
  );
}
