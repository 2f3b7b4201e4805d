// The project page's reads: the project row (kept on screen when a refresh
// fails), its meetings, registers, milestones, alerts, context and metrics.
import { useQuery } from '@tanstack/react-query';
import {
  getProject,
  getProjectContext,
  listAlertRows,
  listMeetingsByProject,
  listMetricsSnapshots,
  listMilestones,
  projectActionItems,
  projectDecisions,
  projectRisks,
  queryKeys,
} from '../../backend';

export function useProjectData(projectId: string, userId: string | null) {
  const enabled = userId !== null;
  const project = useQuery({
    queryKey: queryKeys.projects.detail(projectId),
    queryFn: async () => {
      const row = await getProject(projectId);
      if (!row || row.user_id !== userId) throw new Error('Project not found or access denied');
      return row;
    },
    enabled,
    retry: false,
  });
  const meetings = useQuery({
    queryKey: queryKeys.meetings.byProject(projectId),
    queryFn: () => listMeetingsByProject(projectId),
    enabled,
    refetchOnMount: 'always',
  });
  const registers = useQuery({
    queryKey: ['projects', projectId, 'registers'],
    queryFn: async () => {
      const [decisions, actionItems, risks] = await Promise.all([
        projectDecisions(projectId),
        projectActionItems(projectId),
        projectRisks(projectId),
      ]);
      return { decisions, actionItems, risks };
    },
    enabled,
  });
  const milestones = useQuery({
    queryKey: ['projects', projectId, 'milestones'],
    queryFn: () => listMilestones(projectId),
    enabled,
  });
  const alertRows = useQuery({
    queryKey: ['projects', projectId, 'alerts'],
    queryFn: () => listAlertRows(projectId).catch(() => []),
    enabled,
  });
  const context = useQuery({
    queryKey: ['projects', projectId, 'context'],
    queryFn: () => getProjectContext(projectId).catch(() => null),
    enabled,
  });
  const snapshots = useQuery({
    queryKey: ['projects', projectId, 'metrics'],
    queryFn: () => listMetricsSnapshots(projectId).catch(() => []),
    enabled,
  });
  return { project, meetings, registers, milestones, alertRows, context, snapshots };
}
