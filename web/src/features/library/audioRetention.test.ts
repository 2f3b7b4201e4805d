// @vitest-environment node
// The uploaded-recordings choice against the real stand-in: saved and read
// back for the signed-in user; an update that reaches no row is a refusal.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { createBackendClient, type BackendClientOptions } from '../../backend';
import { startBackendStandIn, type StandIn } from '../../test/backendStandIn';
import { fetchAudioRetention, SAVE_REFUSED, saveAudioRetention } from './audioRetention';

let standIn: StandIn;
let db: ReturnType<typeof createBackendClient>;
let userId: string;

beforeAll(async () => {
  standIn = await startBackendStandIn();
  db = createBackendClient({
    url: standIn.url,
    publishableKey: 'sb_publishable_quorvel_local_standin_key_0001',
    autoRefreshToken: false,
    realtimeTransport: WebSocket as unknown as BackendClientOptions['realtimeTransport'],
  });
  const { data } = await db.auth.signInWithPassword({ email: standIn.email, password: standIn.password });
  userId = data.user!.id;
}, 60_000);

afterAll(async () => {
  await standIn?.close();
});

describe('uploaded recordings retention', () => {
  it('round-trips the choice and refuses a row that is not the user’s', async () => {
    await saveAudioRetention(userId, 'delete_after_processing', db);
    expect(await fetchAudioRetention(userId, db)).toBe('delete_after_processing');
    await saveAudioRetention(userId, '30_days', db);
    expect(await fetchAudioRetention(userId, db)).toBe('30_days');
    await expect(saveAudioRetention('someone-else', '30_days', db)).rejects.toThrow(SAVE_REFUSED);
  });
});
