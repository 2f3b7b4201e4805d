// The page of one meeting: header and review actions, progress, status
// banners, the recording card (hosted), the transcript, and the minutes with
// their sections edited in place.
import { format } from 'date-fns';
import { useEffect, useState, type ReactNode } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import { toast } from 'sonner';
import {
  deleteItem,
  getUserMessage,
  insertItem,
  invokeEdgeFunction,
  logCorrection,
  noteProjectSpeaker,
  renameSpeaker,
  saveTranscriptContent,
  updateItems,
  updateMeeting,
  updateMinutes,
  type ItemTable,
  type MeetingRow,
  type MinutesItems,
  type MinutesRow,
  type SegmentRow,
  type SpeakerRow,
  type TranscriptRow,
} from '../../backend';
import { ChangeHistory } from './ChangeHistory';
import { ConfirmDialog } from '../../components/ConfirmDialog';
import { useAuth } from '../session';
import { parseLocalDate } from '../../lib/calendarDates';
import { ItemsSection, type EditableItem } from './ItemsSection';
import { LinesSection } from './LinesSection';
import { summaryError, transcriptError } from './limits';
import { LIST_TEXTS, listUpdate, type MinutesList } from './minutesLists';
import { isTemporary, progressSteps, temporaryCountdown } from './meetingState';
import { ProcessingBanner } from './ProcessingBanner';
import { SpeakerAnalyticsCard } from './SpeakerAnalyticsCard';
import { OutputOptionsCard } from './OutputOptionsCard';
import { SummarySection } from './SummarySection';
import { TopicsSection, type NewTopic } from './TopicsSection';
import { TranscriptCard } from './TranscriptCard';
import { useMeetingDetail } from './useMeetingDetail';
import { useSummaryCopies } from './useSummaryCopies';
import { useUnsavedChangesGuard, UNSAVED_CHANGES_TEXT } from './useUnsavedChangesGuard';

/** What the hosted export parts read of the loaded meeting. */
export interface MeetingExportView {
  meeting: MeetingRow;
  transcript: TranscriptRow | null;
  minutes: MinutesRow | null;
  items: MinutesItems;
  speakers: SpeakerRow[];
  segments: SegmentRow[];
  /** The minutes as reloaded after this page generated them (id and version), else null. */
  justGenerated: { minutesId: string; version: number } | null;
}

/** The meeting's recording card and export parts, built by the library and exports areas. */
export interface MeetingSlots {
  recordingCard?: (meeting: MeetingRow) => ReactNode;
  /** The reviewed minutes' export menu. */
  exportMenu?: (view: MeetingExportView) => ReactNode;
  /** The transcript card's download menu. */
  transcriptMenu?: (view: MeetingExportView) => ReactNode;
  /** Always mounted: keeps the minutes' note beside the recording after a generation. */
  minutesNote?: (view: MeetingExportView) => ReactNode;
}

/** What an item's field held before an edit, for the corrections log. */
function previousValue(item: EditableItem, field: string): string | null {
  if (field === 'owner' || field === 'status' || field === 'due_date' || field === 'severity' || field === 'mitigation')
    return item[field] ?? null;
  return item.text;
}

/** The project chat reads reviewed minutes; every project has it here. */
const PROJECT_CHAT_ON = true;

const NOUNS: Record<'decisions' | 'action_items' | 'risks', 'decision' | 'action item' | 'risk'> = {
  decisions: 'decision',
  action_items: 'action item',
  risks: 'risk',
};
const CORRECTION_TYPE: Record<ItemTable, string> = {
  decisions: 'decision',
  action_items: 'action_item',
  risks: 'risk',
  discussion_topics: 'discussion_topic',
};

export function MeetingScreen({ slots = {} }: { slots?: MeetingSlots }) {
  const { projectId = '', meetingId = '' } = useParams();
  const { user } = useAuth();
  const navigate = useNavigate();
  const m = useMeetingDetail(projectId, meetingId);
  const [transcriptDraft, setTranscriptDraft] = useState<string | null>(null);
  const [summaryDraft, setSummaryDraft] = useState<string | null>(null);
  const [drafts, setDrafts] = useState<Record<string, boolean>>({});
  const [listDrafts, setListDrafts] = useState<Record<MinutesList, string | null>>({ attendees: null, agenda: null });
  const [askRegenerate, setAskRegenerate] = useState(false);
  const unsaved =
    transcriptDraft !== null ||
    summaryDraft !== null ||
    Object.values(listDrafts).some((d) => d !== null) ||
    Object.values(drafts).some(Boolean);
  useUnsavedChangesGuard(unsaved);
  useEffect(() => {
    setSummaryDraft(null);
    setListDrafts({ attendees: null, agenda: null });
  }, [m.minutes?.id]);
  const copies = useSummaryCopies(m.minutes?.id ?? null, user?.id ?? null);

  const { meeting, transcript, minutes, items } = m;
  if (m.loading || !meeting) return <main className="p-6">Loading…</main>;
  const reviewed = minutes?.is_reviewed ?? false;
  const itemCount = items.decisions.length + items.actionItems.length + items.risks.length;
  const progress = progressSteps({
    transcript: transcript?.content ?? null,
    hasMinutes: !!minutes,
    itemCount,
    reviewed,
  });
  const date = parseLocalDate(meeting.meeting_date);
  const exportView: MeetingExportView = {
    meeting,
    transcript,
    minutes,
    items,
    speakers: m.speakers,
    segments: m.segments,
    justGenerated: m.justGenerated && minutes ? { minutesId: minutes.id, version: minutes.version } : null,
  };

  const saveTranscript = async (content: string): Promise<boolean> => {
    const error = transcriptError(content);
    if (error) return (toast.error(error), false);
    if (!transcript) return false;
    try {
      await saveTranscriptContent(transcript.id, content);
      toast.success('Transcript saved');
      setTranscriptDraft(null);
      await m.fetchData();
      return true;
    } catch {
      toast.error('Failed to save transcript. Please try again.');
      return false;
    }
  };
  const saveSummary = async (text: string): Promise<boolean> => {
    const error = summaryError(text);
    if (error) return (toast.error(error), false);
    if (!minutes) return false;
    try {
      await updateMinutes(minutes.id, { summary: text });
      toast.success('Summary saved');
      setSummaryDraft(null);
      return true;
    } catch {
      toast.error('Failed to save summary. Please try again.');
      return false;
    }
  };
  const saveList = async (list: MinutesList, text: string) => {
    const update = listUpdate(list, text);
    if ('error' in update) return void toast.error(update.error);
    if (!minutes) return;
    try {
      await updateMinutes(minutes.id, update.values);
      toast.success(LIST_TEXTS[list].saved);
      setListDrafts((d) => ({ ...d, [list]: null }));
      await m.fetchData();
    } catch {
      toast.error(LIST_TEXTS[list].failed);
    }
  };
  const correction = (
    table: ItemTable,
    field: string,
    original: string | null,
    corrected: string | null,
    type: string,
  ) =>
    logCorrection({
      project_id: projectId,
      meeting_id: meetingId,
      item_type: CORRECTION_TYPE[table],
      field,
      original_value: original,
      corrected_value: corrected,
      correction_type: type,
    });
  const handlers = (table: 'decisions' | 'action_items' | 'risks', list: EditableItem[]) => {
    const noun = NOUNS[table];
    return {
      onSave: async (id: string, field: string, value: string | null, wasReviewed: boolean) => {
        const before = list.find((i) => i.id === id);
        try {
          await updateItems(table, [id], {
            [field]: value,
            ...(wasReviewed
              ? { reviewed: false, reviewed_at: null, reviewed_by: null, reviewed_in_meeting_id: null }
              : {}),
          });
          correction(table, field, before ? previousValue(before, field) : null, value, 'edit');
          await m.fetchData();
        } catch {
          toast.error(`Failed to update ${noun}. Please try again.`);
        }
      },
      onAdd: async (text: string) => {
        if (!minutes) return;
        const field = table === 'decisions' ? 'text' : table === 'action_items' ? 'task' : 'description';
        try {
          await insertItem(table, {
            mom_id: minutes.id,
            [field]: text,
            ...(table === 'decisions' && meeting.meeting_date
              ? { decision_date: meeting.meeting_date.slice(0, 10) }
              : {}),
            ...(table === 'risks' ? { severity: 'medium' } : {}),
          });
          correction(table, field, null, text, 'add');
          await m.fetchData();
        } catch {
          toast.error(`Failed to add ${noun}. Please try again.`);
        }
      },
      onDelete: async (id: string) => {
        try {
          await deleteItem(table, id);
          correction(table, 'all', list.find((i) => i.id === id)?.text ?? null, null, 'delete');
          await m.fetchData();
        } catch {
          toast.error(`Failed to delete ${noun}. Please try again.`);
        }
      },
      onMarkReviewed: async (id: string) => {
        try {
          await updateItems(table, [id], {
            reviewed: true,
            reviewed_at: new Date().toISOString(),
            reviewed_by: user?.id ?? null,
            reviewed_in_meeting_id: meetingId,
          });
          toast.success('Item marked as reviewed');
          await m.fetchData();
        } catch (e) {
          toast.error(getUserMessage(e));
        }
      },
      onDraftChange: (has: boolean) => setDrafts((d) => ({ ...d, [table]: has })),
      onInvalid: (message: string) => void toast.error(message),
    };
  };
  const topicHandlers = {
    onAdd: async (topic: NewTopic): Promise<boolean> => {
      if (!minutes) return false;
      try {
        await insertItem('discussion_topics', { mom_id: minutes.id, ...topic });
        correction('discussion_topics', 'topic', null, topic.topic, 'add');
        await m.fetchData();
        return true;
      } catch {
        toast.error('Failed to add topic');
        return false;
      }
    },
    onSave: async (id: string, field: 'topic' | 'summary' | 'outcome', value: string | null) => {
      const before = items.topics.find((t) => t.id === id);
      try {
        await updateItems('discussion_topics', [id], { [field]: value });
        correction('discussion_topics', field, before ? before[field] : null, value, 'edit');
        await m.fetchData();
      } catch {
        toast.error('Failed to update topic');
      }
    },
    onDelete: async (id: string) => {
      try {
        await deleteItem('discussion_topics', id);
        correction('discussion_topics', 'all', items.topics.find((t) => t.id === id)?.topic ?? null, null, 'delete');
        await m.fetchData();
      } catch {
        toast.error('Failed to delete topic');
      }
    },
    onInvalid: (message: string) => void toast.error(message),
  };
  const note = (r: { reviewed_in_meeting_title: string | null; reviewed_at: string | null }) =>
    r.reviewed_at
      ? `Reviewed ${r.reviewed_at.slice(0, 10)}${r.reviewed_in_meeting_title ? ` in ${r.reviewed_in_meeting_title}` : ''}`
      : null;
  const decisions: EditableItem[] = items.decisions.map((d) => ({
    id: d.id,
    text: d.text,
    owner: d.owner,
    reviewed: d.reviewed,
    confidence: d.confidence,
    reviewedNote: note(d),
  }));
  const actions: EditableItem[] = items.actionItems.map((a) => ({
    id: a.id,
    text: a.task,
    owner: a.owner,
    status: a.status,
    due_date: a.due_date,
    reviewed: a.reviewed,
    confidence: a.confidence,
    reviewedNote: note(a),
  }));
  const risks: EditableItem[] = items.risks.map((r) => ({
    id: r.id,
    text: r.description,
    owner: r.owner,
    severity: r.severity,
    mitigation: r.mitigation,
    reviewed: r.reviewed,
    confidence: r.confidence,
    reviewedNote: note(r),
  }));

  const itemSections: {
    table: 'decisions' | 'action_items' | 'risks';
    title: string;
    items: EditableItem[];
    emptyText: string;
  }[] = [
    { table: 'decisions', title: 'Decisions', items: decisions, emptyText: 'No decisions' },
    { table: 'action_items', title: 'Action Items', items: actions, emptyText: 'No action items' },
    {
      table: 'risks',
      title: 'Risks & Concerns',
      items: risks,
      emptyText: 'No risks — No risks or concerns were raised. Add one if something needs watching.',
    },
  ];

  const confirmMom = async () => {
    if (!minutes) return;
    try {
      if (transcriptDraft !== null && !(await saveTranscript(transcriptDraft))) return;
      if (summaryDraft !== null && !(await saveSummary(summaryDraft))) return;
      await updateMinutes(minutes.id, { is_reviewed: true, version: minutes.version + 1 });
      await updateMeeting(meetingId, { status: 'confirmed' });
      toast.success('MOM confirmed and finalized!');
      void invokeEdgeFunction('sync-project-context', { projectId }).catch(() => {});
      await m.fetchData();
    } catch {
      toast.error("Couldn't confirm the minutes");
    }
  };
  const keepMeeting = async () => {
    try {
      await updateMeeting(meetingId, { is_temporary: false, expires_at: null });
      toast.success('Meeting kept', { description: 'It will no longer be deleted.' });
      await m.fetchData();
    } catch (e) {
      toast.error(getUserMessage(e));
    }
  };
  const back = () => {
    if (unsaved && !window.confirm(UNSAVED_CHANGES_TEXT)) return;
    void navigate(`/projects/${projectId}`);
  };

  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-4 p-6" data-testid="meeting-screen">
      <button className="self-start text-sm underline" onClick={back}>
        Back to Meetings
      </button>
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold">{meeting.title}</h1>
          {date && <p className="text-muted-foreground">{format(date, 'MMMM d, yyyy')}</p>}
          {isTemporary(meeting) && (
            <p className="text-sm">
              Temporary meeting · {temporaryCountdown(meeting.expires_at, Date.now())}{' '}
              <button className="underline" onClick={() => void keepMeeting()}>
                Keep this meeting
              </button>
            </p>
          )}
        </div>
        <div className="flex items-center gap-2">
          {minutes && !reviewed && (
            <button className="rounded bg-primary px-3 py-2 text-primary-foreground" onClick={() => void confirmMom()}>
              Mark as Reviewed
            </button>
          )}
          {reviewed && (
            <>
              {slots.exportMenu?.(exportView)}
              <span className="rounded bg-green-600/20 px-2 py-1 text-sm">Reviewed &amp; Locked</span>
            </>
          )}
        </div>
      </header>
      <ol className="flex gap-4 text-sm" aria-label="Progress">
        {progress.steps.map((s) => (
          <li
            key={s.name}
            aria-current={progress.current === s.name ? 'step' : undefined}
            className={s.done ? 'text-green-600' : ''}
          >
            {s.done ? '✓ ' : ''}
            {s.name}
          </li>
        ))}
      </ol>
      <ProcessingBanner
        meeting={meeting}
        hasMinutes={!!minutes}
        hasTranscript={!!transcript?.content.trim()}
        onReset={m.fetchData}
      />
      {minutes && !reviewed && (
        <section className="flex flex-wrap items-center gap-2 rounded border p-3 text-sm" aria-label="Review">
          <p className="flex-1">
            <strong>These minutes need review before they can be used</strong> Review all sections below, make any
            necessary edits, then click &apos;Mark as Reviewed&apos; to confirm.
            {PROJECT_CHAT_ON && " Unreviewed minutes won't appear in Project Chat."}
          </p>
          <button className="rounded border px-3 py-1" onClick={() => void confirmMom()}>
            Mark as Reviewed
          </button>
        </section>
      )}
      {reviewed && (
        <section className="rounded border p-3 text-sm">
          <strong>These minutes have been reviewed and confirmed</strong>{' '}
          {PROJECT_CHAT_ON
            ? 'The content is now locked and available in Project Chat for queries.'
            : 'The content is now locked.'}
        </section>
      )}
      {slots.recordingCard?.(meeting)}
      {slots.minutesNote?.(exportView)}
      <SpeakerAnalyticsCard speakers={m.speakers} segments={m.segments} />
      <div className="grid gap-4 lg:grid-cols-2">
        {transcript ? (
          <TranscriptCard
            meetingId={meeting.id}
            content={transcript.content}
            edited={transcript.edited}
            locked={reviewed}
            speakers={m.speakers}
            segments={m.segments}
            knownNames={m.knownSpeakers.map((s) => s.name)}
            menu={slots.transcriptMenu?.(exportView)}
            draft={transcriptDraft}
            onDraftChange={setTranscriptDraft}
            onSave={saveTranscript}
            onRenameSpeaker={async (speakerId, name) => {
              try {
                await renameSpeaker(speakerId, name);
                if (!meeting.is_temporary) await noteProjectSpeaker(projectId, name, null);
                toast.success(`Speaker renamed to ${name}`);
              } catch {
                toast.error('Failed to rename speaker');
              }
              await m.fetchData();
            }}
          />
        ) : (
          <section className="rounded border p-4 text-sm">No transcript</section>
        )}
        <div className="flex flex-col gap-4">
          {!minutes ? (
            <section className="rounded border p-4">
              <h2 className="font-semibold">Generate Minutes</h2>
              <p className="text-sm text-muted-foreground">
                AI will analyze the transcript and create structured meeting minutes with decisions and action items.
              </p>
              <button
                className="mt-2 rounded bg-primary px-3 py-1.5 text-primary-foreground"
                disabled={m.generating}
                onClick={() => void m.generateMom()}
              >
                {m.generating ? 'Generating...' : 'Generate Minutes'}
              </button>
            </section>
          ) : (
            <>
              <OutputOptionsCard applying={copies.applying} onApply={(options) => void copies.apply(options)} />
              <SummarySection
                minutes={minutes}
                reviewed={reviewed}
                generating={m.generating}
                draft={summaryDraft}
                onDraftChange={setSummaryDraft}
                onSave={(text) =>
                  void saveSummary(text).then(async (ok) => {
                    if (ok) await m.fetchData();
                  })
                }
                onAskRegenerate={() => setAskRegenerate(true)}
                onRecapMade={m.fetchData}
                copies={copies}
              />
              {(['attendees', 'agenda'] as const).map((list) => (
                <LinesSection
                  key={list}
                  confidence={list === 'attendees' ? minutes.confidence.attendees : undefined}
                  title={list === 'attendees' ? 'Attendees' : 'Agenda'}
                  lines={minutes[list]}
                  empty={
                    list === 'attendees'
                      ? {
                          title: 'No attendees',
                          text: "The model didn't find any names in this transcript. You can add them yourself.",
                        }
                      : { title: 'No agenda' }
                  }
                  locked={reviewed}
                  draft={listDrafts[list]}
                  onDraftChange={(draft) => setListDrafts((d) => ({ ...d, [list]: draft }))}
                  onSave={(text) => void saveList(list, text)}
                />
              ))}
              <TopicsSection
                topics={items.topics}
                locked={reviewed}
                confidence={minutes.confidence.discussions}
                {...topicHandlers}
              />
              {itemSections.map((section) => (
                <ItemsSection
                  key={section.table}
                  confidence={minutes.confidence[section.table]}
                  title={section.title}
                  noun={NOUNS[section.table]}
                  items={section.items}
                  locked={reviewed}
                  emptyText={section.emptyText}
                  {...handlers(section.table, section.items)}
                />
              ))}
              {reviewed && <ChangeHistory meetingId={meeting.id} refreshKey={minutes.version} />}
            </>
          )}
        </div>
      </div>
      <ConfirmDialog
        open={askRegenerate}
        title="Regenerate these minutes?"
        description="The AI writes the minutes again from the transcript. This replaces the current summary, attendees, agenda, decisions, action items, risks and discussion topics, including any edits you made."
        cancelLabel="Keep current minutes"
        confirmLabel="Regenerate"
        onConfirm={() => void m.generateMom()}
        onOpenChange={setAskRegenerate}
      />
      <Link to={`/projects/${projectId}`} className="sr-only">
        Project
      </Link>
    </main>
  );
}
