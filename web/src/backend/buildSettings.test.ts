// @vitest-environment node
// The backend URL and key the page is built with: both settings or neither.
import { describe, expect, it } from 'vitest';
import { settingsFrom } from '../../build-settings';

const DEFAULTS = {
  backendUrl: 'http://127.0.0.1:54321',
  publishableKey: 'sb_publishable_quorvel_local_standin_key_0001',
};

describe('backend build settings', () => {
  it.each([
    { name: 'neither', env: {}, want: DEFAULTS },
    { name: 'only the URL', env: { QUORVEL_BACKEND_URL: 'https://abc.backend.example.com' }, want: DEFAULTS },
    { name: 'only the key', env: { QUORVEL_BACKEND_PUBLISHABLE_KEY: 'sb_publishable_other' }, want: DEFAULTS },
    {
      name: 'a blank one',
      env: { QUORVEL_BACKEND_URL: ' ', QUORVEL_BACKEND_PUBLISHABLE_KEY: 'sb_publishable_other' },
      want: DEFAULTS,
    },
    {
      name: 'both',
      env: {
        QUORVEL_BACKEND_URL: 'https://abc.backend.example.com/',
        QUORVEL_BACKEND_PUBLISHABLE_KEY: 'sb_publishable_other',
      },
      want: { backendUrl: 'https://abc.backend.example.com', publishableKey: 'sb_publishable_other' },
    },
  ])('$name', ({ env, want }) => {
    expect(settingsFrom(env)).toMatchObject(want);
  });

  it('the realtime origin is the same host over ws/wss', () => {
    const env = { QUORVEL_BACKEND_URL: 'https://abc.backend.example.com', QUORVEL_BACKEND_PUBLISHABLE_KEY: 'k' };
    expect(settingsFrom(env)).toMatchObject({
      backendOrigin: 'https://abc.backend.example.com',
      backendRealtimeOrigin: 'wss://abc.backend.example.com',
    });
  });
});
