// The output options of the minutes' summary: a target language and an
// optional refine in a tone; applying them makes the copy and shows it.
import { useState } from 'react';
import { REFINE_TONES, TARGET_LANGUAGES } from './variants';
import type { OutputOptions } from './summaryCopies';

export function OutputOptionsCard(props: { applying: boolean; onApply: (options: OutputOptions) => void }) {
  const [options, setOptions] = useState<OutputOptions>({ language: 'auto', refine: false, tone: 'neutral' });
  return (
    <section className="flex flex-wrap items-center gap-2 rounded border p-3 text-sm" aria-label="Output Options">
      <h2 className="font-semibold">Output Options</h2>
      <select
        aria-label="Language"
        value={options.language}
        onChange={(e) => setOptions({ ...options, language: e.target.value })}
        className="rounded border bg-transparent px-1 py-1"
      >
        {TARGET_LANGUAGES.map(([code, name]) => (
          <option key={code} value={code}>
            {name}
          </option>
        ))}
      </select>
      <label className="flex items-center gap-1">
        <input
          type="checkbox"
          checked={options.refine}
          onChange={(e) => setOptions({ ...options, refine: e.target.checked })}
        />
        Refine
      </label>
      {options.refine && (
        <select
          aria-label="Tone"
          value={options.tone}
          onChange={(e) => setOptions({ ...options, tone: e.target.value })}
          className="rounded border bg-transparent px-1 py-1"
        >
          {REFINE_TONES.map((tone) => (
            <option key={tone} value={tone}>
              {tone}
            </option>
          ))}
        </select>
      )}
      <button className="rounded border px-2 py-1" onClick={() => props.onApply(options)}>
        {props.applying ? 'Applying...' : 'Apply'}
      </button>
    </section>
  );
}
