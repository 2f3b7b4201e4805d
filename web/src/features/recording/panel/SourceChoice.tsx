// The choice of what a recording captures.
import type { AudioSource } from '../types';

export type SourceMode = 'both' | 'microphone' | 'system';

export const SOURCES: Record<SourceMode, readonly AudioSource[]> = {
  both: ['microphone', 'system'],
  microphone: ['microphone'],
  system: ['system'],
};

const OPTIONS: readonly (readonly [SourceMode, string, string])[] = [
  ['both', 'Mic + System', 'Records your microphone and your computer’s audio (calls, videos).'],
  ['microphone', 'Microphone', 'Records only your microphone.'],
  ['system', 'System audio', 'Records only your computer’s audio — your microphone won’t be captured.'],
];

interface Props {
  mode: SourceMode;
  onChange: (mode: SourceMode) => void;
  disabled: boolean;
}

export function SourceChoice({ mode, onChange, disabled }: Props) {
  return (
    <fieldset className="space-y-2">
      <legend className="text-sm font-medium">Audio source</legend>
      <div className="flex gap-1" role="radiogroup" aria-label="Audio source">
        {OPTIONS.map(([value, label]) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={mode === value}
            disabled={disabled}
            onClick={() => onChange(value)}
            className={`rounded-md border px-3 py-1 text-sm ${
              mode === value ? 'border-primary bg-primary/15' : 'border-border'
            } disabled:opacity-50`}
          >
            {label}
          </button>
        ))}
      </div>
      <p className="text-xs text-muted-foreground">{OPTIONS.find(([v]) => v === mode)?.[2]}</p>
    </fieldset>
  );
}
