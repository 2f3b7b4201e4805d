// @vitest-environment node
// The provider sign-in's nonce record, its callback parser and the callback
// handler: a good callback, a wrong nonce, a replay, a missing nonce, the
// ten-minute limit, duplicates and failures of the exchange.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createCallbackHandler, CALLBACK_FAILED_TEXT } from './deepLinkListener';
import { legacyLinkKind } from './legacyLinks';
import { parseOAuthCallback } from './oauthCallback';
import {
  consumeOAuthPending,
  desktopOAuthRedirect,
  markOAuthPending,
  OAUTH_PENDING_TTL_MS,
  PENDING_OAUTH_KEY,
} from './pendingOAuth';

class MemoryStore {
  items = new Map<string, string>();
  getItem = (k: string) => this.items.get(k) ?? null;
  setItem = (k: string, v: string) => void this.items.set(k, v);
  removeItem = (k: string) => void this.items.delete(k);
}

describe('pending sign-in record', () => {
  it('makes a 32-digit lower-case hexadecimal nonce and a redirect that carries it', () => {
    const store = new MemoryStore();
    const nonce = markOAuthPending(1000, store);
    expect(nonce).toMatch(/^[0-9a-f]{32}$/);
    expect(JSON.parse(store.getItem(PENDING_OAUTH_KEY) ?? '')).toEqual({ since: 1000, state: nonce });
    expect(desktopOAuthRedirect(nonce)).toBe(`quorvel://auth?qz_state=${nonce}`);
  });

  it.each([
    { name: 'the right nonce in time', state: 'right', at: 1000 + OAUTH_PENDING_TTL_MS - 1, want: true },
    { name: 'exactly at ten minutes', state: 'right', at: 1000 + OAUTH_PENDING_TTL_MS, want: false },
    { name: 'a record from the future', state: 'right', at: 999, want: false },
    { name: 'a wrong nonce', state: 'wrong', at: 1001, want: false },
    { name: 'no nonce', state: null, at: 1001, want: false },
    { name: 'an empty nonce', state: '', at: 1001, want: false },
  ])('$name → $want, and the record is gone either way', ({ state, at, want }) => {
    const store = new MemoryStore();
    store.setItem(PENDING_OAUTH_KEY, JSON.stringify({ since: 1000, state: 'right' }));
    expect(consumeOAuthPending(state, at, store)).toBe(want);
    expect(store.getItem(PENDING_OAUTH_KEY)).toBeNull();
  });

  it.each([
    { name: 'no record', raw: null },
    { name: 'not JSON', raw: '{' },
    { name: 'a numeric state', raw: JSON.stringify({ since: 1, state: 5 }) },
    { name: 'a text time', raw: JSON.stringify({ since: '1', state: 'right' }) },
  ])('$name is refused', ({ raw }) => {
    const store = new MemoryStore();
    if (raw !== null) store.setItem(PENDING_OAUTH_KEY, raw);
    expect(consumeOAuthPending('right', 2, store)).toBe(false);
  });

  it('a replay of a redeemed callback is refused, and so is storage that throws', () => {
    const store = new MemoryStore();
    const nonce = markOAuthPending(1000, store);
    expect(consumeOAuthPending(nonce, 1001, store)).toBe(true);
    expect(consumeOAuthPending(nonce, 1002, store)).toBe(false);
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {},
      removeItem: () => {},
    };
    expect(consumeOAuthPending(nonce, 1002, broken)).toBe(false);
  });
});

describe('parseOAuthCallback', () => {
  it.each([
    { raw: 'quorvel://auth?qz_state=n&code=c', want: { kind: 'pkce', code: 'c', state: 'n' } },
    { raw: 'quorvel:///auth?qz_state=n&code=c', want: { kind: 'pkce', code: 'c', state: 'n' } },
    { raw: 'quorvel://auth/?code=c', want: { kind: 'pkce', code: 'c', state: null } },
    { raw: 'quorvel://other?code=c', want: null },
    { raw: 'quorvel://auth#access_token=t&code=c', want: null },
    { raw: 'quorvel://auth?code=', want: null },
    { raw: 'not a url', want: null },
  ])('$raw', ({ raw, want }) => expect(parseOAuthCallback(raw)).toEqual(want));
});

describe('the callback handler', () => {
  beforeEach(() => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.stubGlobal('window', { localStorage: new MemoryStore() });
  });

  const setup = (exchange: (code: string) => Promise<{ error: unknown }> = async () => ({ error: null })) => {
    const failures: string[] = [];
    const exchanged: string[] = [];
    const handle = createCallbackHandler({
      exchange: async (code) => (exchanged.push(code), exchange(code)),
      notifyFailure: (d) => void failures.push(d),
      now: () => 5000,
    });
    return { handle, failures, exchanged };
  };

  it('exchanges the code of a callback this page started, once even when delivered twice', async () => {
    const { handle, failures, exchanged } = setup();
    const nonce = markOAuthPending(4000);
    const link = `quorvel://auth?qz_state=${nonce}&code=abc`;
    await Promise.all([handle(link), handle(link)]);
    expect(exchanged).toEqual(['abc']);
    expect(failures).toEqual([]);
  });

  it('refuses a wrong nonce, and the genuine callback after it', async () => {
    const { handle, exchanged } = setup();
    const nonce = markOAuthPending(4000);
    await handle('quorvel://auth?qz_state=forged&code=evil');
    await handle(`quorvel://auth?qz_state=${nonce}&code=abc`);
    expect(exchanged).toEqual([]);
  });

  it('a link without a code leaves the pending sign-in redeemable', async () => {
    const { handle, exchanged } = setup();
    const nonce = markOAuthPending(4000);
    await handle('quorvel://auth?qz_state=x');
    await handle(`quorvel://auth?qz_state=${nonce}&code=abc`);
    expect(exchanged).toEqual(['abc']);
  });

  it.each([
    {
      name: 'an exchange error',
      exchange: async () => ({ error: { message: 'Invalid code verifier', code: 'bad_code_verifier' } }),
      want: /./,
    },
    {
      name: 'an exchange that throws',
      exchange: async () => {
        throw new Error('boom');
      },
      want: CALLBACK_FAILED_TEXT,
    },
  ])('$name shows "Sign-in failed"', async ({ exchange, want }) => {
    const { handle, failures } = setup(exchange);
    const nonce = markOAuthPending(4000);
    await handle(`quorvel://auth?qz_state=${nonce}&code=abc`);
    expect(failures).toHaveLength(1);
    expect(failures[0]).toMatch(want);
  });
});

describe('links of the older flow', () => {
  it.each([
    { hash: '#access_token=a&refresh_token=r', want: 'tokens' },
    { hash: '#error_description=expired', want: 'error' },
    { hash: '#section-2', want: null },
    { hash: '', want: null },
  ])('$hash → $want', ({ hash, want }) => expect(legacyLinkKind(hash)).toBe(want));
});

describe('starting a provider sign-in', () => {
  it('refuses without Web Crypto instead of sending a plain challenge, and records nothing', async () => {
    const { startOAuthSignIn, NO_WEB_CRYPTO_TEXT } = await import('./startOAuth');
    const store = new MemoryStore();
    vi.stubGlobal('window', { localStorage: store });
    vi.stubGlobal('crypto', { getRandomValues: (a: Uint8Array) => a });
    const opened: string[] = [];
    const deps = {
      openInAppWindow: async (u: string) => opened.push(u),
      openInBrowser: async (u: string) => opened.push(u),
    };
    await expect(startOAuthSignIn('google', {}, deps)).rejects.toThrow(NO_WEB_CRYPTO_TEXT);
    expect(opened).toEqual([]);
    expect(store.getItem(PENDING_OAUTH_KEY)).toBeNull();
    vi.unstubAllGlobals();
  });
});
