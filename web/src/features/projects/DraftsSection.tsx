// The overview's drafts from meetings: generate one of five kinds, and the
// stored drafts with their source meetings, copied or saved as Markdown or
// Word, each deletable.
import { useQuery } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import {
  coverageNote,
  deleteProjectDraft,
  DRAFT_TYPE_LABELS,
  generateProjectDraft,
  listCitedMeetings,
  listProjectDrafts,
  type DraftType,
  type ProjectDraftRow,
} from '../../backend';
import { copyToClipboard, draftMarkdown, exportProjectDraft, type DraftExport, type DraftMeetings } from '../exports';
import { citationLabel } from '../exports';
import { runExport } from './exportNotice';
import { useDocumentActions } from './useDocumentActions';

const labelOf = (type: string) => (DRAFT_TYPE_LABELS as Record<string, string>)[type] ?? type;

/** Every meeting the drafts may cite: its title and date, or null once it was deleted. */
export function draftMeetings(
  drafts: readonly ProjectDraftRow[],
  existing: readonly { id: string; title: string; meeting_date: string }[],
): DraftMeetings {
  const found = new Map(existing.map((m) => [m.id, { title: m.title, date: m.meeting_date }]));
  const all = new Map<string, { title: string; date: string } | null>();
  for (const d of drafts) for (const id of d.meeting_ids) all.set(id, found.get(id) ?? null);
  return all;
}

export function DraftsSection({ projectId, projectName }: { projectId: string; projectName: string }) {
  const key = ['projects', projectId, 'drafts'];
  const drafts = useQuery({ queryKey: key, queryFn: () => listProjectDrafts(projectId) });
  const ids = useMemo(() => [...new Set((drafts.data ?? []).flatMap((d) => d.meeting_ids))].sort(), [drafts.data]);
  const cited = useQuery({ queryKey: [...key, 'meetings', ids], queryFn: () => listCitedMeetings(ids) });
  const [type, setType] = useState<DraftType>('prd');
  const actions = useDocumentActions(key);
  const meetings = draftMeetings(drafts.data ?? [], cited.data ?? []);

  const generate = () => actions.generate(() => generateProjectDraft(projectId, type));
  const remove = (id: string) => actions.remove(() => deleteProjectDraft(id), 'Draft deleted');
  const exportOf = (d: ProjectDraftRow): DraftExport => ({
    projectName,
    draftLabel: labelOf(d.draft_type),
    createdAt: d.created_at,
    draft: d.content,
    meetings: new Map(d.meeting_ids.map((id) => [id, meetings.get(id) ?? null])),
  });

  return (
    <section className="rounded border p-4" aria-label="Drafts">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="font-semibold">Drafts from meetings</h2>
        <div className="flex gap-2">
          <select
            aria-label="Draft type"
            value={type}
            onChange={(e) => setType(e.target.value as DraftType)}
            className="rounded border bg-transparent px-2 py-1 text-sm"
          >
            {Object.entries(DRAFT_TYPE_LABELS).map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
          <button className="rounded border px-2 py-1 text-sm" disabled={actions.busy} onClick={() => void generate()}>
            Generate draft
          </button>
        </div>
      </div>
      <ul className="mt-2 flex flex-col gap-3">
        {(drafts.data ?? []).map((d) => {
          const note = coverageNote(d.content.coverage);
          return (
            <li key={d.id} className="rounded border p-2 text-sm" data-testid="project-draft">
              <div className="flex flex-wrap items-center justify-between gap-2">
                <strong>{d.content.title}</strong>
                <div className="flex gap-1">
                  <button
                    className="rounded border px-2 text-xs"
                    onClick={() =>
                      void runExport(true, () => copyToClipboard(draftMarkdown(exportOf(d))).then(() => null))
                    }
                  >
                    Copy
                  </button>
                  <button
                    className="rounded border px-2 text-xs"
                    onClick={() => void runExport(false, () => exportProjectDraft(exportOf(d), 'markdown'))}
                  >
                    Markdown
                  </button>
                  <button
                    className="rounded border px-2 text-xs"
                    onClick={() => void runExport(false, () => exportProjectDraft(exportOf(d), 'word'))}
                  >
                    Word
                  </button>
                  <button className="rounded border px-2 text-xs text-destructive" onClick={() => void remove(d.id)}>
                    Delete
                  </button>
                </div>
              </div>
              <p className="text-xs text-muted-foreground">
                {labelOf(d.draft_type)}
                {note ? ` · ${note}` : ''}
              </p>
              {d.content.sections.map((s) => (
                <div key={s.heading} className="mt-1">
                  <div className="font-medium">{s.heading}</div>
                  <ul className="list-disc pl-5">
                    {s.items.map((item, i) => (
                      <li key={i}>
                        {item.text}{' '}
                        <span className="text-xs text-muted-foreground">
                          {item.citations.map((c) => citationLabel(meetings, c.meeting_id)).join(' ')}
                        </span>
                      </li>
                    ))}
                  </ul>
                </div>
              ))}
              <p className="mt-1 text-xs">
                Sources: {d.meeting_ids.map((id) => citationLabel(meetings, id)).join(' ') || '—'}
              </p>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
