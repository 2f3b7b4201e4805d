// The minutes' discussion topics: each edited in place (the outcome saved on
// change, topic and summary when the field is left and only when changed),
// added with topic, summary and outcome, deleted; locked once reviewed.
import { SectionHeading, type SectionConfidence } from './SectionHeading';
import { useState } from 'react';
import type { TopicRow } from '../../backend';
import { itemTextError } from './limits';
import { itemConfidenceLabel, TOPIC_OUTCOMES } from './meetingState';

export interface NewTopic {
  topic: string;
  summary: string | null;
  outcome: string;
}

const EMPTY: NewTopic = { topic: '', summary: null, outcome: 'open' };

function OutcomeSelect(props: { value: string; disabled?: boolean; onChange: (value: string) => void }) {
  return (
    <select
      aria-label="Outcome"
      value={props.value}
      disabled={props.disabled}
      onChange={(e) => props.onChange(e.target.value)}
      className="rounded border bg-transparent px-1 py-1"
    >
      {TOPIC_OUTCOMES.map(([v, l]) => (
        <option key={v} value={v}>
          {l}
        </option>
      ))}
    </select>
  );
}

export function TopicsSection(props: {
  /** The model's confidence in this section. */
  confidence?: SectionConfidence | undefined;
  topics: TopicRow[];
  locked: boolean;
  onAdd: (topic: NewTopic) => Promise<boolean>;
  onSave: (id: string, field: 'topic' | 'summary' | 'outcome', value: string | null) => Promise<void>;
  onDelete: (id: string) => Promise<void>;
  onInvalid: (message: string) => void;
}) {
  const [draft, setDraft] = useState<NewTopic>(EMPTY);
  const saveTopic = (t: TopicRow, value: string) => {
    const error = itemTextError(value);
    if (error) return props.onInvalid(error);
    if (value.trim() !== t.topic) void props.onSave(t.id, 'topic', value.trim());
  };
  return (
    <section className="rounded border p-4 text-sm" aria-label="Discussion Topics">
      <SectionHeading title="Discussion Topics" confidence={props.confidence} />
      {props.topics.length === 0 && <p className="text-muted-foreground">No discussion topics</p>}
      <ul className="mt-2 flex flex-col gap-3">
        {props.topics.map((t) => (
          <li key={t.id} className="flex flex-col gap-1" data-testid="topic-item">
            <div className="flex flex-wrap items-center gap-2">
              <input
                aria-label="Topic"
                defaultValue={t.topic}
                disabled={props.locked}
                onBlur={(e) => saveTopic(t, e.target.value)}
                className="min-w-[12rem] flex-1 rounded border bg-transparent px-2 py-1 font-medium"
              />
              <OutcomeSelect
                value={t.outcome}
                disabled={props.locked}
                onChange={(v) => void props.onSave(t.id, 'outcome', v)}
              />
              {t.confidence !== null && (
                <span className="text-xs" title={`AI confidence: ${itemConfidenceLabel(t.confidence)}`}>
                  {Math.round(t.confidence)}%
                </span>
              )}
              {!props.locked && (
                <button className="rounded border px-2 py-0.5 text-xs" onClick={() => void props.onDelete(t.id)}>
                  Delete
                </button>
              )}
            </div>
            <textarea
              aria-label="Topic summary"
              defaultValue={t.summary ?? ''}
              disabled={props.locked}
              rows={2}
              onBlur={(e) => {
                const value = e.target.value.trim() || null;
                if (value !== (t.summary ?? null)) void props.onSave(t.id, 'summary', value);
              }}
              className="rounded border bg-transparent px-2 py-1"
            />
            {t.participants.length > 0 && (
              <span className="text-xs text-muted-foreground">Participants: {t.participants.join(', ')}</span>
            )}
          </li>
        ))}
      </ul>
      {!props.locked && (
        <form
          className="mt-3 flex flex-col gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            const error = itemTextError(draft.topic);
            if (error) return props.onInvalid(error);
            void props
              .onAdd({ ...draft, topic: draft.topic.trim(), summary: draft.summary?.trim() || null })
              .then((ok) => ok && setDraft(EMPTY));
          }}
        >
          <div className="flex gap-2">
            <input
              aria-label="New topic"
              placeholder="Add a topic"
              value={draft.topic}
              onChange={(e) => setDraft({ ...draft, topic: e.target.value })}
              className="flex-1 rounded border bg-transparent px-2 py-1"
            />
            <OutcomeSelect value={draft.outcome} onChange={(outcome) => setDraft({ ...draft, outcome })} />
          </div>
          <textarea
            aria-label="New topic summary"
            placeholder="Summary"
            rows={2}
            value={draft.summary ?? ''}
            onChange={(e) => setDraft({ ...draft, summary: e.target.value })}
            className="rounded border bg-transparent px-2 py-1"
          />
          <button type="submit" className="self-end rounded border px-2">
            Add topic
          </button>
        </form>
      )}
    </section>
  );
}
