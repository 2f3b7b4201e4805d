// @vitest-environment node
// The backend module against the real stand-in: password sign-in, typed
// reads, and the change feed carrying a second device's insert to this
// page's sync (announced) and this page's own insert (not announced). Every
// request goes to the configured backend origin only.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import WebSocket from 'ws';
import type { SupabaseClient } from '@supabase/supabase-js';
import { startBackendStandIn, type StandIn } from '../test/backendStandIn';
import { AuthDiagnostics } from './authDiagnostics';
import { createBackendClient, type BackendClientOptions } from './client';
import { insertMeeting, listMeetingsByProject } from './meetings';
import { listProjects } from './projects';
import { queryKeys } from './queryKeys';
import { resetRealtimeChannelsForTests, subscribeToPostgresChanges, type ChangePayload } from './realtimeChannel';
import { startRealtimeSync } from './realtimeSync';
import { fetchSystemSettings } from './systemSettings';

const KEY = 'sb_publishable_quorvel_local_standin_key_0001';
const WAIT = { timeout: 10_000, interval: 20 };

let standIn: StandIn;
const requested: string[] = [];

/** A client of the stand-in whose every request and socket address is recorded. */
function client(diagnostics?: AuthDiagnostics): SupabaseClient {
  class RecordingSocket extends WebSocket {
    constructor(address: string | URL, protocols?: string | string[]) {
      requested.push(String(address));
      super(address, protocols);
    }
  }
  return createBackendClient({
    url: standIn.url,
    publishableKey: KEY,
    autoRefreshToken: false,
    ...(diagnostics ? { diagnostics } : {}),
    // The ws types differ from the DOM socket's in their event types only.
    realtimeTransport: RecordingSocket as unknown as BackendClientOptions['realtimeTransport'],
    fetch: (input, init) => {
      requested.push(input instanceof Request ? input.url : String(input));
      return fetch(input, init);
    },
  });
}

async function signedIn(diagnostics?: AuthDiagnostics): Promise<{ db: SupabaseClient; userId: string }> {
  const db = client(diagnostics);
  const { data, error } = await db.auth.signInWithPassword({ email: standIn.email, password: standIn.password });
  expect(error).toBeNull();
  return { db, userId: data.user!.id };
}

beforeAll(async () => {
  standIn = await startBackendStandIn();
}, 60_000);

afterAll(async () => {
  resetRealtimeChannelsForTests();
  await standIn?.close();
});

describe('the backend module against the stand-in', () => {
  it('signs in, reads through the typed modules, and follows changes', async () => {
    const here = await signedIn();
    const otherDevice = await signedIn();

    expect((await fetchSystemSettings(undefined, here.db)).map((r) => r.key)).toContain('maintenance_mode_enabled');
    const projects = await listProjects(here.userId, here.db);
    expect(projects).toEqual([expect.objectContaining({ id: 'demo-project', name: 'Demo project', meeting_count: 1 })]);
    expect((await listMeetingsByProject('demo-project', here.db)).map((m) => m.title)).toEqual(['Kick-off']);

    const seen: ChangePayload[] = [];
    const invalidateQueries = vi.fn(async () => {});
    const toast = vi.fn();
    const stopSync = startRealtimeSync('meetings', here.userId, 'demo-project', {
      queryClient: { invalidateQueries },
      toast,
      subscribe: (topic, filter, listener) => subscribeToPostgresChanges(topic, filter, listener, here.db),
    });
    // A second listener on the same topic shares the sync's channel.
    const stopSeen = subscribeToPostgresChanges(
      'realtime-meetings-demo-project',
      { event: '*', schema: 'public', table: 'meetings', filter: 'project_id=eq.demo-project' },
      (payload) => seen.push(payload),
      here.db,
    );
    expect(here.db.getChannels()).toHaveLength(1);
    await vi.waitFor(() => expect(here.db.getChannels()[0]?.state).toBe('joined'), WAIT);

    const ours = await insertMeeting(
      { project_id: 'demo-project', user_id: here.userId, title: 'Made here', status: 'draft' },
      here.db,
    );
    await vi.waitFor(() => expect(seen.map((c) => (c.new as { id?: string }).id)).toContain(ours.id), WAIT);
    expect(invalidateQueries).toHaveBeenCalledWith(
      { queryKey: queryKeys.meetings.byProject('demo-project') },
      { cancelRefetch: false },
    );
    expect(toast).not.toHaveBeenCalled();

    const { data: theirs, error } = await otherDevice.db
      .from('meetings')
      .insert({ project_id: 'demo-project', title: 'Made elsewhere' })
      .select('id')
      .single();
    expect(error).toBeNull();
    await vi.waitFor(() => expect(seen.map((c) => (c.new as { id?: string }).id)).toContain(theirs!.id), WAIT);
    expect(toast.mock.calls).toEqual([['A meeting was added on another device.', { duration: 3000 }]]);

    expect((await listMeetingsByProject('demo-project', here.db)).map((m) => m.title).sort()).toEqual(
      ['Kick-off', 'Made elsewhere', 'Made here'].sort(),
    );
    stopSeen();
    stopSync();

    const backend = new URL(standIn.url);
    expect(requested.length).toBeGreaterThan(0);
    for (const address of requested) {
      const url = new URL(address);
      expect([url.protocol, url.host]).toEqual([url.protocol === 'ws:' ? 'ws:' : backend.protocol, backend.host]);
    }
  }, 30_000);

  it('a rate-limited refresh keeps the session and is retried; a spent refresh token ends it', async () => {
    const diagnostics = new AuthDiagnostics();
    const { db } = await signedIn(diagnostics);
    await standIn.control('POST', 'fault', {
      method: 'POST',
      path: '/auth/v1/token',
      status: 429,
      body: { error_code: 'over_request_rate_limit', msg: 'slow down' },
    });
    const before = (await db.auth.getSession()).data.session!;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const refreshed = await db.auth.refreshSession();
    expect(refreshed.error).toBeNull();
    expect(warn).toHaveBeenCalledWith(
      expect.stringContaining('[Auth] refresh failed with 429 (over_request_rate_limit)'),
    );
    expect(refreshed.data.session?.refresh_token).not.toBe(before.refresh_token);
    // The last outcome is the retry's success: nothing refused the session.
    expect(diagnostics.buildSessionLossReport(Date.now(), true, 'web')?.reason).toBe('storage_lost');

    // The first refresh token was spent by the retry: presenting it again ends the session.
    const spent = await db.auth.refreshSession({ refresh_token: before.refresh_token });
    expect(spent.error).toMatchObject({ status: 400 });
    expect(diagnostics.buildSessionLossReport(Date.now(), true, 'web')).toMatchObject({
      reason: 'refresh_rejected',
      lastRefreshStatus: 400,
      lastRefreshErrorCode: 'refresh_token_already_used',
    });
  }, 30_000);
});
