// A project's page: header with "New Meeting", the review and alert banners,
// the tabs Overview, Meetings, Decisions, Action Items, Risks, Milestones, and
// the project chat.
import * as Tabs from '@radix-ui/react-tabs';
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Link, useNavigate, useParams, useSearchParams } from 'react-router';
import { toast } from 'sonner';
import {
  deleteMilestone,
  dismissAlert,
  getUserMessage,
  invokeEdgeFunction,
  queryKeys,
  saveMilestone,
  updateItems,
  updateProject,
  useRealtimeSync,
} from '../../backend';
import { exportProjectItems, exportRegister } from '../exports';
import { deleteMeetingWithStorage, NewMeetingDialog } from '../meetings';
import { useAuth } from '../session';
import { computeProjectAlerts, type ProjectAlert } from './alerts';
import { AlertsBanner } from './AlertsBanner';
import { backendDeletionPorts } from './deletionPorts';
import { runExport } from './exportNotice';
import { itemCountsFor } from './meetingPreview';
import { EXPORT_KIND, registerItems, shownExportItems } from './registerExport';
import type { RegisterExportChoice } from './registerExportChoices';
import { MeetingsTab } from './MeetingsTab';
import { MilestonesTab } from './MilestonesTab';
import { OverviewTab } from './OverviewTab';
import { ProjectChatPanel } from './ProjectChatPanel';
import { lastMeetingOf, reviewBanner } from './overview';
import { bulkTexts, CLEARED_REVIEW, sortActionItems, type BulkField } from './registers';
import { RegisterTab, type RegisterItem } from './RegisterTab';
import { useProjectData } from './useProjectData';
import { VocabularyEditor } from './VocabularyEditor';
import { StatusReportsSection } from './StatusReportsSection';
import { DraftsSection } from './DraftsSection';

const TABS = ['Overview', 'Meetings', 'Decisions', 'Action Items', 'Risks', 'Milestones'] as const;
const TEXTS = {
  decisions: ['Decision updated', "Couldn't update the decision", "Couldn't load the decisions"],
  action_items: ['Action item updated', "Couldn't update the action item", "Couldn't load the action items"],
  risks: ['Risk updated', "Couldn't update the risk", "Couldn't load the risks"],
} as const;

/** The New Meeting dialog, hosted here and built by the meeting pipeline. */
export type NewMeetingSlot = (props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  project: { id: string; name: string };
  initialMode: 'upload_audio' | 'live_recording';
}) => ReactNode;

const defaultNewMeeting: NewMeetingSlot = (props) => <NewMeetingDialog {...props} />;

export function ProjectScreen({ newMeeting = defaultNewMeeting }: { newMeeting?: NewMeetingSlot }) {
  const { projectId = '' } = useParams();
  const { user, session, isEmailVerified, resendVerificationEmail } = useAuth();
  const userId = user?.id ?? null;
  const navigate = useNavigate();
  const client = useQueryClient();
  const [params, setParams] = useSearchParams();
  const [tab, setTab] = useState<string>('Meetings');
  const [dialog, setDialog] = useState<{ open: boolean; mode: 'upload_audio' | 'live_recording' }>({
    open: false,
    mode: 'upload_audio',
  });
  const [syncing, setSyncing] = useState(false);
  const [chatOpen, setChatOpen] = useState(false);
  const data = useProjectData(projectId, userId);
  useRealtimeSync('meetings', projectId);
  const shownOnce = useRef(false);

  useEffect(() => {
    if (data.project.isSuccess) shownOnce.current = true;
    if (data.project.isError && !shownOnce.current) {
      toast.error('Project not found or access denied');
      void navigate('/projects', { replace: true });
    }
  }, [data.project.isSuccess, data.project.isError, navigate]);

  useEffect(() => {
    let changed = false;
    if (params.get('autoRecord') === 'true') {
      setDialog({ open: true, mode: 'live_recording' });
      params.delete('autoRecord');
      changed = true;
    }
    if (params.get('meeting')) setTab('Meetings');
    if (changed) setParams(params, { replace: true });
  }, [params, setParams]);

  const regs = data.registers.data;
  const alerts = useMemo(
    () =>
      computeProjectAlerts(
        {
          actionItems: regs?.actionItems ?? [],
          risks: regs?.risks ?? [],
          decisions: regs?.decisions ?? [],
          milestones: data.milestones.data ?? [],
          dismissed: data.alertRows.data ?? [],
        },
        new Date(),
      ),
    [regs, data.milestones.data, data.alertRows.data],
  );

  const project = data.project.data;
  if (!project) return <main className="p-6">Loading…</main>;
  const openNewMeeting = () => {
    if (!isEmailVerified) {
      toast.error('Email verification required', {
        description: 'Verify your email to create meetings.',
        action: {
          label: 'Resend',
          onClick: () =>
            void resendVerificationEmail().then(
              () =>
                toast.success('Verification email sent', { description: 'Please check your inbox and spam folder.' }),
              (e: unknown) => toast.error(getUserMessage(e)),
            ),
        },
      });
      return;
    }
    setDialog({ open: true, mode: 'upload_audio' });
  };
  const meetings = data.meetings.data ?? [];
  const banner = reviewBanner(meetings.filter((m) => m.status !== 'confirmed').length, true);

  const refreshRegisters = () => client.invalidateQueries({ queryKey: ['projects', projectId, 'registers'] });
  const editItems =
    (kind: keyof typeof TEXTS) =>
    async (ids: string[], values: Record<string, unknown>, clear: boolean, bulk?: BulkField) => {
      const texts = bulk ? bulkTexts(kind, bulk, ids.length) : { success: TEXTS[kind][0], failure: TEXTS[kind][1] };
      try {
        await updateItems(kind, ids, clear ? { ...values, ...CLEARED_REVIEW } : values);
        toast.success(texts.success);
        await refreshRegisters();
      } catch (e) {
        toast.error(texts.failure, { description: getUserMessage(e) });
      }
    };
  const dismiss = async (a: ProjectAlert) => {
    try {
      await dismissAlert({
        project_id: projectId,
        alert_type: a.type,
        severity: a.severity,
        title: a.title,
        description: a.description,
        item_id: a.itemId,
        item_type: a.itemType,
        dismissed_by: userId,
        metadata: a.metadata,
      });
      await client.invalidateQueries({ queryKey: ['projects', projectId, 'alerts'] });
    } catch (e) {
      toast.error(getUserMessage(e));
    }
  };
  const removeMeeting = async (meetingId: string) => {
    try {
      await deleteMeetingWithStorage(meetingId, backendDeletionPorts());
      toast.success('Meeting deleted');
      await client.invalidateQueries({ queryKey: queryKeys.meetings.byProject(projectId) });
      await client.invalidateQueries({ queryKey: queryKeys.projects.all });
    } catch (e) {
      toast.error(getUserMessage(e));
    }
  };
  const sync = async () => {
    if (!session) return void toast.error('Please log in to sync project context');
    setSyncing(true);
    try {
      await invokeEdgeFunction('sync-project-context', { projectId });
      toast.success('Project context synced', { description: 'Project overview and statistics have been updated' });
      await client.invalidateQueries({ queryKey: ['projects', projectId, 'context'] });
    } catch (e) {
      toast.error('Sync failed', { description: getUserMessage(e) });
    } finally {
      setSyncing(false);
    }
  };

  const saveGlossary = async (terms: string[]) => {
    try {
      await updateProject(projectId, { glossary: terms });
      await client.invalidateQueries({ queryKey: queryKeys.projects.detail(projectId), exact: true });
      return true;
    } catch (e) {
      toast.error(getUserMessage(e));
      return false;
    }
  };

  const exportItems = (kind: keyof typeof TEXTS, choice: RegisterExportChoice, shownIds: string[]) => {
    const all = regs ?? { decisions: [], actionItems: [], risks: [] };
    void runExport(choice.format === 'clipboard', () =>
      choice.scope === 'register'
        ? exportRegister(project.name, registerItems(kind, all), choice.format)
        : exportProjectItems(project.name, EXPORT_KIND[kind], shownExportItems(kind, all, shownIds), choice.format),
    );
  };

  const base = (r: {
    id: string;
    owner: string | null;
    reviewed: boolean;
    meeting_id: string;
    meeting_title: string;
  }) => ({
    id: r.id,
    owner: r.owner,
    reviewed: r.reviewed,
    meetingId: r.meeting_id,
    meetingTitle: r.meeting_title,
  });
  const registerError = (kind: keyof typeof TEXTS) =>
    data.registers.isError ? (
      <p role="alert">
        {TEXTS[kind][2]}: {getUserMessage(data.registers.error)}
      </p>
    ) : null;

  const registerTabs = [
    {
      kind: 'decisions',
      tab: 'Decisions',
      items: (regs?.decisions ?? []).map((d): RegisterItem => ({
        ...base(d),
        text: d.text,
        status: null,
        due_date: null,
        approver: d.approver,
      })),
      emptyTitle: 'No decisions yet',
      emptyText: 'Decisions made in meetings will appear here.',
    },
    {
      kind: 'action_items',
      tab: 'Action Items',
      items: sortActionItems(regs?.actionItems ?? [], new Date()).map((a): RegisterItem => ({
        ...base(a),
        text: a.task,
        status: a.status,
        due_date: a.due_date,
      })),
      emptyTitle: 'No action items yet',
      emptyText: 'Action items from meetings will appear here.',
    },
    {
      kind: 'risks',
      tab: 'Risks',
      items: (regs?.risks ?? []).map((r): RegisterItem => ({
        ...base(r),
        text: r.description,
        status: r.status,
        due_date: null,
        severity: r.severity,
        mitigation: r.mitigation,
      })),
      emptyTitle: 'No risks identified',
      emptyText: 'Risks and concerns from meetings will appear here.',
    },
  ] as const;

  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-4 p-6" data-testid="project-screen">
      <Link to="/projects" className="text-sm underline">
        Back to Projects
      </Link>
      <header className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold">{project.name}</h1>
          {project.description && <p className="text-muted-foreground">{project.description}</p>}
        </div>
        <button className="rounded bg-primary px-3 py-2 text-primary-foreground" onClick={openNewMeeting}>
          New Meeting
        </button>
      </header>
      {banner && (
        <section className="rounded border p-3 text-sm">
          <strong>{banner.title}</strong> {banner.description}
        </section>
      )}
      <AlertsBanner alerts={alerts} onDismiss={(a) => void dismiss(a)} />
      <Tabs.Root value={tab} onValueChange={setTab}>
        <Tabs.List className="flex gap-1 border-b" aria-label="Project sections">
          {TABS.map((t) => (
            <Tabs.Trigger
              key={t}
              value={t}
              className="px-3 py-2 data-[state=active]:border-b-2 data-[state=active]:border-primary"
            >
              {t}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
        <Tabs.Content value="Overview" className="flex flex-col gap-4 pt-4">
          <OverviewTab
            context={data.context.data ?? null}
            lastMeeting={lastMeetingOf(meetings)}
            decisions={regs?.decisions ?? []}
            actionItems={regs?.actionItems ?? []}
            risks={regs?.risks ?? []}
            snapshots={data.snapshots.data ?? []}
            milestones={data.milestones.data ?? []}
            onSync={() => void sync()}
            syncing={syncing}
          />
          <VocabularyEditor terms={project.glossary} onSave={saveGlossary} />
          <StatusReportsSection projectId={projectId} />
          <DraftsSection projectId={projectId} projectName={project.name} />
        </Tabs.Content>
        <Tabs.Content value="Meetings" className="pt-4">
          <MeetingsTab
            projectId={projectId}
            meetings={meetings}
            selectedId={params.get('meeting')}
            onAdd={openNewMeeting}
            onDelete={(id) => void removeMeeting(id)}
            countsFor={(id) => itemCountsFor(regs ?? { decisions: [], actionItems: [], risks: [] }, id)}
          />
        </Tabs.Content>
        {registerTabs.map((r) => (
          <Tabs.Content key={r.kind} value={r.tab} className="pt-4">
            {registerError(r.kind)}
            <RegisterTab
              kind={r.kind}
              projectId={projectId}
              items={r.items}
              emptyTitle={r.emptyTitle}
              emptyText={r.emptyText}
              onEdit={editItems(r.kind)}
              onExport={(choice, shownIds) => exportItems(r.kind, choice, shownIds)}
            />
          </Tabs.Content>
        ))}
        <Tabs.Content value="Milestones" className="pt-4">
          <MilestonesTab
            milestones={data.milestones.data ?? []}
            projectName={project.name}
            onSave={async (values) => {
              try {
                await saveMilestone(values.id ? values : { ...values, project_id: projectId });
                toast.success(
                  values.id ? 'Milestone updated' : 'Milestone created',
                  values.id ? undefined : { description: 'The milestone has been added.' },
                );
                await client.invalidateQueries({ queryKey: ['projects', projectId, 'milestones'] });
              } catch (e) {
                toast.error(getUserMessage(e));
              }
            }}
            onDelete={async (id) => {
              try {
                await deleteMilestone(id);
                toast.success('Milestone deleted');
                await client.invalidateQueries({ queryKey: ['projects', projectId, 'milestones'] });
              } catch (e) {
                toast.error(getUserMessage(e));
              }
            }}
          />
        </Tabs.Content>
      </Tabs.Root>
      <button
        className="fixed bottom-6 right-6 z-30 rounded-full bg-primary px-4 py-3 text-primary-foreground shadow-lg"
        aria-label="Open project chat"
        title="Ask questions about reviewed meetings"
        onClick={() => setChatOpen(true)}
      >
        Open project chat
      </button>
      <ProjectChatPanel projectId={projectId} open={chatOpen} onOpenChange={setChatOpen} />
      {newMeeting({
        open: dialog.open,
        onOpenChange: (open) => setDialog((d) => ({ ...d, open })),
        project: { id: project.id, name: project.name },
        initialMode: dialog.mode,
      })}
    </main>
  );
}
