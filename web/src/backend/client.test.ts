// The client's configuration: the session key, the build's backend, and the
// signed-in session kept out of the page's local storage.
import { afterEach, describe, expect, it } from 'vitest';
import { buildSettings } from '../lib/buildSettings';
import { authStorageKey, createBackendClient } from './client';
import { createMemoryStorage } from './memoryStorage';

const URL_ = 'http://127.0.0.1:54321';
const KEY = 'sb_publishable_quorvel_local_standin_key_0001';

afterEach(() => localStorage.clear());

describe('client configuration', () => {
  it.each([
    { url: 'http://127.0.0.1:54321', want: 'sb-127-auth-token' },
    { url: 'https://abcdefgh.backend.example.com', want: 'sb-abcdefgh-auth-token' },
    { url: 'http://localhost:54321/', want: 'sb-localhost-auth-token' },
  ])('session key of $url', ({ url, want }) => {
    expect(authStorageKey(url)).toBe(want);
  });

  it('a default build talks to the local stand-in with its key', () => {
    expect(buildSettings.backendUrl).toBe(URL_);
    expect(buildSettings.publishableKey).toBe(KEY);
  });

  it('keeps a signed-in session in its store, never in local storage', async () => {
    const storage = createMemoryStorage();
    const session = {
      access_token: 'a.b.c',
      refresh_token: 'r1',
      expires_in: 3600,
      expires_at: Math.floor(Date.now() / 1000) + 3600,
      token_type: 'bearer',
      user: { id: 'u1', aud: 'authenticated', app_metadata: {}, user_metadata: {}, created_at: '' },
    };
    // Another host than the shared client's, so the two keep separate sessions.
    const client = createBackendClient({
      url: 'http://localhost:54321',
      publishableKey: KEY,
      storage,
      autoRefreshToken: false,
      fetch: async () => new Response(JSON.stringify(session), { headers: { 'content-type': 'application/json' } }),
    });
    const { error } = await client.auth.signInWithPassword({ email: 'a@b.c', password: 'pw' });
    expect(error).toBeNull();
    expect(storage.getItem('sb-localhost-auth-token')).toContain('"refresh_token":"r1"');
    expect(localStorage.length).toBe(0);
  });
});
