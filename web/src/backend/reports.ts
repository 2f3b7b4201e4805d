// Reads for the reports page: the signed-in user's projects, meetings and
// minutes items with their history. Every list is read page after page with
// range requests until a short page, so a user with more rows than the
// backend answers at once (1000) still gets every row.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { asRow, key, type Row } from './rows/read';
import {
  decodeReportActionItem,
  decodeReportDecision,
  decodeReportHistoryRow,
  decodeReportMeeting,
  decodeReportProject,
  decodeReportRisk,
  type ReportData,
} from './rows/reports';

type Db = Pick<SupabaseClient, 'from'>;

/** Rows per request; the backend never answers more than 1000. */
export const REPORT_PAGE_SIZE = 1000;

interface PagedQuery {
  range(from: number, to: number): PromiseLike<{ data: unknown; error: unknown }>;
}

/** Reads every row of a query, one range request per page, until a page comes back short. */
export async function readAllPages(query: () => PagedQuery, pageSize = REPORT_PAGE_SIZE): Promise<Row[]> {
  const rows: Row[] = [];
  for (let from = 0; ; from += pageSize) {
    const { data, error } = await query().range(from, from + pageSize - 1);
    if (error) throw error;
    const page = Array.isArray(data) ? data : [];
    for (const value of page) rows.push(asRow('reports', value));
    if (page.length < pageSize) return rows;
  }
}

const MINUTES_JOIN = 'mom_documents!inner(meeting_id,meetings!inner(project_id,user_id))';
const MEETING_OWNER = 'mom_documents.meetings.user_id';

/** Every row the reports need for one user; a row's meeting and project come along as `meeting_id`/`project_id`. */
export async function fetchReportRows(
  userId: string,
  db: Db = supabase,
  pageSize = REPORT_PAGE_SIZE,
): Promise<ReportData> {
  const items = (table: string, columns: string) =>
    readAllPages(
      () => db.from(table).select(`${columns},${MINUTES_JOIN}`).eq(MEETING_OWNER, userId).order('id'),
      pageSize,
    ).then((rows) => rows.map(flattenMinutesJoin));
  const [projects, meetings, actionItems, risks, decisions, history] = await Promise.all([
    readAllPages(() => db.from('projects').select('id,name').eq('user_id', userId).order('id'), pageSize),
    readAllPages(
      () =>
        db
          .from('meetings')
          .select('id,project_id,title,meeting_date,meeting_type,status,source,created_at,mom_documents(id,attendees)')
          .eq('user_id', userId)
          .order('id'),
      pageSize,
    ),
    items('action_items', 'id,task,owner,due_date,status,is_recurring,reviewed,created_at,updated_at'),
    items(
      'risks',
      'id,description,severity,probability,mitigation,owner,status,is_resolved,resolved_at,reviewed,created_at',
    ),
    items('decisions', 'id,text,owner,approver,decision_date,impacted_area,reviewed,created_at'),
    readAllPages(
      () =>
        db
          .from('item_history')
          .select(
            'id,item_id,item_type,meeting_id,field_name,old_value,new_value,changed_by,changed_by_email,changed_at,meetings!inner(user_id)',
          )
          .eq('meetings.user_id', userId)
          .order('id'),
      pageSize,
    ),
  ]);
  return {
    projects: projects.map(decodeReportProject),
    meetings: meetings.map(decodeReportMeeting),
    actionItems: actionItems.map(decodeReportActionItem),
    risks: risks.map(decodeReportRisk),
    decisions: decisions.map(decodeReportDecision),
    history: history.map(decodeReportHistoryRow),
  };
}

/** Lifts the joined minutes' meeting and project ids onto the item row. */
function flattenMinutesJoin(row: Row): Row {
  const minutes = asRow('minutes', row.mom_documents);
  const meeting = asRow('meetings', minutes.meetings);
  return {
    ...row,
    meeting_id: key('minutes', minutes, 'meeting_id'),
    project_id: key('meetings', meeting, 'project_id'),
  };
}
