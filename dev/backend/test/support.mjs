// Shared by the stand-in's tests: one server per test file, clients of the
// real client library (with the ws package as the realtime transport), the
// control routes, and a fixture of rows in every table for two users.
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';
import { startServer, PUBLISHABLE_KEY } from '../server.mjs';

export { PUBLISHABLE_KEY };

export async function startStandIn() {
  const srv = await startServer({ port: 0 });
  const control = async (method, route, value) => {
    const res = await fetch(`${srv.url}/__control/${route}`, { method, body: value === undefined ? undefined : JSON.stringify(value) });
    const text = await res.text();
    if (res.status !== 200) throw new Error(`control ${route}: ${res.status} ${text}`);
    return JSON.parse(text);
  };
  return { ...srv, control };
}

const memoryStorage = () => {
  const m = new Map();
  return { getItem: (k) => m.get(k) ?? null, setItem: (k, v) => void m.set(k, v), removeItem: (k) => void m.delete(k) };
};

/** A client as the page makes it (PKCE, its own session storage), without timers. */
export function pageClient(url, options = {}) {
  return createClient(url, PUBLISHABLE_KEY, {
    auth: { flowType: 'pkce', persistSession: true, autoRefreshToken: false, detectSessionInUrl: false, storage: memoryStorage(), ...options.auth },
    realtime: { transport: WebSocket, ...options.realtime },
    global: options.global,
  });
}

/** A client that always sends this access token (REST, storage, functions, realtime). */
export function tokenClient(url, token) {
  return createClient(url, PUBLISHABLE_KEY, {
    accessToken: async () => token,
    realtime: { transport: WebSocket },
  });
}

/** Signs a seeded user in through the control route and answers its session. */
export async function sessionFor(control, userId) {
  return control('POST', 'session', { userId });
}

/**
 * Rows in every table the page uses, owned by user `u` (ids end in `-u`),
 * hanging off one project and one meeting.
 */
export function ownedRows(u) {
  const p = `p-${u}`;
  const m = `m-${u}`;
  const t = `t-${u}`;
  const d = `d-${u}`;
  const sp = `s-${u}`;
  return {
    projects: [{ id: p, user_id: u, name: `Project of ${u}` }],
    meetings: [{ id: m, user_id: u, project_id: p, title: `Meeting of ${u}`, audio_url: `${u}/${m}.ogg` }],
    transcripts: [{ id: t, meeting_id: m, content: `Transcript of ${u}` }],
    meeting_speakers: [{ id: sp, meeting_id: m, speaker_label: 'Speaker 1' }],
    transcript_segments: [{ id: `seg-${u}`, transcript_id: t, meeting_speaker_id: sp, segment_text: 'Hello.' }],
    project_speakers: [{ id: `ps-${u}`, project_id: p, name: 'Ann' }],
    mom_documents: [{ id: d, meeting_id: m, summary: `Summary of ${u}` }],
    decisions: [{ id: `dec-${u}`, mom_id: d, text: 'We decided.' }],
    action_items: [{ id: `ai-${u}`, mom_id: d, task: 'Do it.' }],
    risks: [{ id: `r-${u}`, mom_id: d, description: 'A risk.' }],
    discussion_topics: [{ id: `dt-${u}`, mom_id: d, topic: 'Topic' }],
    mom_corrections: [{ id: `mc-${u}`, user_id: u, project_id: p, meeting_id: m, item_type: 'decision', correction_type: 'edit' }],
    item_history: [{ id: `ih-${u}`, item_id: `ai-${u}`, item_type: 'action_item', meeting_id: m, field_name: 'task' }],
    item_links: [{ id: `il-${u}`, project_id: p, item_type: 'risk', primary_item_id: `r-${u}`, linked_item_id: `r-${u}`, link_type: 'duplicate' }],
    project_context: [{ project_id: p, summary: `Context of ${u}` }],
    project_alerts: [{ id: `pa-${u}`, project_id: p, alert_type: 'overdue', item_id: `ai-${u}` }],
    milestones: [{ id: `ms-${u}`, project_id: p, name: 'Launch' }],
    project_metrics_history: [{ id: `pm-${u}`, project_id: p }],
    project_reports: [{ id: `rep-${u}`, project_id: p, user_id: u, report_type: 'weekly', period_end: '2026-01-01T00:00:00Z', content: { executiveSummary: u } }],
    project_drafts: [{ id: `pd-${u}`, project_id: p, user_id: u, draft_type: 'prd', content: { title: u } }],
    content_variants: [{ id: `cv-${u}`, parent_type: 'transcript', parent_id: t, variant_type: 'translated', created_by: u }],
    user_announcement_views: [{ user_id: u, announcement_id: 'a1' }],
    feedback: [{ id: `fb-${u}`, user_id: u, message: 'ok' }],
    feature_requests: [{ id: `fr-${u}`, user_id: u, title: 'more' }],
    bug_reports: [{ id: `bug-${u}`, user_id: u, title: 'bug' }],
    satisfaction_surveys: [{ id: `ss-${u}`, user_id: u, score: 5 }],
    user_feedback_prompts: [{ id: `ufp-${u}`, user_id: u, prompt_type: 'nps' }],
    testimonials: [{ id: `tm-${u}`, user_id: u, content: 'great' }],
  };
}

/** Both users' rows merged by table, plus the shared rows (an announcement). */
export function twoUserRows(a, b) {
  const ra = ownedRows(a);
  const rb = ownedRows(b);
  const out = { announcements: [{ id: 'a1', title: 'New' }] };
  for (const k of Object.keys(ra)) out[k] = [...ra[k], ...rb[k]];
  return out;
}

/** Resolves with the first value `poll` answers that is not undefined, within `ms`. */
export async function waitFor(poll, ms = 5000, what = 'condition') {
  const end = Date.now() + ms;
  for (;;) {
    const v = await poll();
    if (v !== undefined) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setImmediate(r));
  }
}
