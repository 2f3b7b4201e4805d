// @vitest-environment node
// The session vault over a fake of the shell's secret store that keeps its
// "files" across page starts: writes, clears and their order, the tombstone,
// the start-up restore, the one-time legacy move and store failures.
import { describe, expect, it, vi } from 'vitest';
import type { VaultPlugin } from '../../../bridge';
import { TOMBSTONE_KEY } from './durableChain';
import { createSessionVault, type SessionVaultDeps } from './sessionVault';
import { createVaultRecords, LEGACY_VAULT_FILE, VAULT_FILE, type VaultCore } from './vaultRecords';

const KEY = 'sb-127-auth-token';
const DIR = '/data/app';
const PATH = `${DIR}/${VAULT_FILE}`;
const LEGACY = `${DIR}/${LEGACY_VAULT_FILE}`;
const enc = (s: string) => new TextEncoder().encode(s);
const dec = (b: Uint8Array | undefined) => (b ? new TextDecoder().decode(b) : undefined);

const jwt = (claims: object) => `h.${btoa(JSON.stringify(claims)).replace(/=+$/, '')}.s`;
const session = (n: number, { user = 'u1', expiresAt = 1000 + n } = {}) =>
  JSON.stringify({
    access_token: jwt({ sub: user, session_id: `s${n}` }),
    refresh_token: `r${n}`,
    expires_at: expiresAt,
    ...(user ? { user: { id: user } } : {}),
  });

type Records = Map<string, Uint8Array>;
interface File {
  password: string;
  records: Records;
}

/** The secret store with files that outlive one page; calls can be made to fail or hang. */
class FakeDisk {
  files = new Map<string, File>();
  failing = new Set<string>();
  hanging = new Set<string>();
  calls: string[] = [];
  password = 'marker';
  keyError: string | null = null;
  legacyDeletes = 0;

  seed(path: string, password: string, records: Record<string, string>) {
    this.files.set(path, { password, records: new Map(Object.entries(records).map(([k, v]) => [k, enc(v)])) });
  }
  record(name: string, path = PATH) {
    return dec(this.files.get(path)?.records.get(name));
  }

  page(): { plugin: VaultPlugin; core: VaultCore } {
    const loaded = new Map<string, { password: string; records: Records | null; pending: Records }>();
    const step = async (name: string) => {
      this.calls.push(name);
      if (this.hanging.has(name)) await new Promise(() => {});
      if (this.failing.has(name)) throw new Error(`${name} refused`);
    };
    const open = (path: string) => {
      const l = loaded.get(path);
      if (!l?.records) throw new Error('Client not found: quorvel');
      return l.records;
    };
    const plugin: VaultPlugin = {
      initialize: async (path, password) => {
        await step('initialize');
        const file = this.files.get(path);
        if (file && file.password !== password) throw new Error('Wrong password or damaged vault file');
        loaded.set(path, { password, records: null, pending: new Map(file?.records ?? []) });
        return null;
      },
      destroy: async (path) => (loaded.delete(path), null),
      save: async (path) => {
        await step('save');
        const l = loaded.get(path);
        if (!l) throw new Error('not loaded');
        this.files.set(path, { password: l.password, records: new Map(open(path)) });
        return null;
      },
      loadClient: async (path) => {
        const l = loaded.get(path);
        if (!l || !this.files.get(path)) throw new Error('Client not found: quorvel');
        l.records = l.pending;
        return null;
      },
      createClient: async (path) => {
        const l = loaded.get(path);
        if (!l) throw new Error('not loaded');
        l.records = new Map();
        return null;
      },
      getRecord: async (path, _c, key) => {
        await step('get');
        return open(path).get(key) ?? null;
      },
      saveRecord: async (path, _c, key, value) => {
        await step('put');
        open(path).set(key, value);
        return null;
      },
      removeRecord: async (path, _c, key) => {
        await step('remove');
        open(path).delete(key);
        return null;
      },
    };
    const core: VaultCore = {
      plugin,
      appDataDir: async () => DIR,
      prepareVaultKey: async () => {
        this.calls.push('prepare');
        if (this.keyError) throw new Error(this.keyError);
        return this.password;
      },
      legacyVaultExists: async () => this.files.has(LEGACY),
      deleteLegacyVault: async () => {
        this.legacyDeletes++;
        this.files.delete(LEGACY);
        return null;
      },
      getMachineId: async () => 'machine-id',
    };
    return { plugin, core };
  }
}

class FakeLocal {
  items = new Map<string, string>();
  failWrites = false;
  get length() {
    return this.items.size;
  }
  key = (i: number) => [...this.items.keys()][i] ?? null;
  getItem = (k: string) => this.items.get(k) ?? null;
  setItem = (k: string, v: string) => {
    if (this.failWrites) throw new Error('quota');
    this.items.set(k, v);
  };
  removeItem = (k: string) => void this.items.delete(k);
}

function start(disk: FakeDisk, local = new FakeLocal(), extra: Partial<SessionVaultDeps> = {}) {
  const uploads: string[] = [];
  const failures: string[] = [];
  const notDurable = vi.fn();
  const vault = createSessionVault({
    sessionKey: KEY,
    records: createVaultRecords(disk.page().core),
    local,
    diagnostics: {
      recordSecureStoreFailure: (op) => void failures.push(op),
      clearSecureStoreFailure: () => {},
    },
    uploadQueue: {
      update: async (userId) => void uploads.push(`update ${userId}`),
      clear: async () => void uploads.push('clear'),
    },
    now: () => 42,
    delay: async () => {},
    onNotDurable: notDurable,
    ...extra,
  });
  const settle = async () => {
    await vault.restored;
    for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0));
  };
  return { vault, local, uploads, failures, notDurable, settle };
}

describe('writes and clears', () => {
  it('a new session goes to the vault and its access token to the upload queue', async () => {
    const disk = new FakeDisk();
    const page = start(disk);
    await page.vault.storage.setItem(KEY, session(1));
    await page.settle();
    expect(disk.record('session')).toBe(session(1));
    expect(page.uploads).toEqual(['update u1']);
    expect(page.local.items.size).toBe(0);
  });

  it('other keys (the sign-in verifier) stay in memory', async () => {
    const disk = new FakeDisk();
    const page = start(disk);
    await page.vault.storage.setItem(`${KEY}-code-verifier`, 'v');
    await page.settle();
    expect(disk.files.size).toBe(0);
    expect(await page.vault.storage.getItem(`${KEY}-code-verifier`)).toBe('v');
  });

  it('a session without a user id is kept but not handed to the upload queue', async () => {
    const disk = new FakeDisk();
    const page = start(disk);
    await page.vault.storage.setItem(KEY, session(1, { user: '' }));
    await page.settle();
    expect(disk.record('session')).toBe(session(1, { user: '' }));
    expect(page.uploads).toEqual([]);
  });

  it('sign-in followed at once by sign-out ends with an empty vault and no tombstone', async () => {
    const disk = new FakeDisk();
    const page = start(disk);
    await page.vault.storage.setItem(KEY, session(1));
    await page.vault.storage.removeItem(KEY);
    await page.settle();
    expect(disk.files.get(PATH)?.records.size).toBe(0);
    expect(page.local.getItem(TOMBSTONE_KEY)).toBeNull();
    expect(page.uploads).toEqual(['update u1', 'clear']);
    expect(await page.vault.storage.getItem(KEY)).toBeNull();
  });

  it('a refresh of a signed-out session that lands later writes nothing back', async () => {
    const disk = new FakeDisk();
    const page = start(disk);
    await page.vault.storage.setItem(KEY, session(1));
    await page.vault.storage.removeItem(KEY);
    const refreshed = JSON.parse(session(1)) as Record<string, unknown>;
    refreshed.refresh_token = 'r1-rotated';
    await page.vault.storage.setItem(KEY, JSON.stringify(refreshed));
    await page.settle();
    expect(await page.vault.storage.getItem(KEY)).toBeNull();
    expect(disk.record('session')).toBeUndefined();
    // A new sign-in (another session) is written as usual.
    await page.vault.storage.setItem(KEY, session(2));
    await page.settle();
    expect(disk.record('session')).toBe(session(2));
  });

  it('a clear whose removal is refused overwrites the records with empty values', async () => {
    const disk = new FakeDisk();
    const page = start(disk);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await page.vault.storage.setItem(KEY, session(1));
    await page.settle();
    disk.failing.add('remove');
    await page.vault.clearDurableSession();
    expect(disk.record('session')).toBe('');
    expect(page.local.getItem(TOMBSTONE_KEY)).toBeNull();
  });

  it('a tombstone that cannot be written does not stop the sign-out', async () => {
    const disk = new FakeDisk();
    const local = new FakeLocal();
    const page = start(disk, local);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await page.vault.storage.setItem(KEY, session(1));
    local.failWrites = true;
    await page.vault.clearDurableSession();
    expect(disk.files.get(PATH)?.records.size).toBe(0);
  });
});

describe('restore at start', () => {
  it.each([
    { name: 'a full session', records: { session: session(1) }, memory: session(1), legacy: null },
    {
      name: 'an older build’s two tokens',
      records: { access_token: 'a', refresh_token: 'r' },
      memory: null,
      legacy: { accessToken: 'a', refreshToken: 'r' },
    },
    {
      name: 'present but empty records',
      records: { session: '', access_token: '', refresh_token: '' },
      memory: null,
      legacy: null,
    },
    { name: 'one token only', records: { refresh_token: 'r' }, memory: null, legacy: null },
    { name: 'no file', records: null, memory: null, legacy: null },
  ])('$name', async ({ records, memory, legacy }) => {
    const disk = new FakeDisk();
    if (records) disk.seed(PATH, 'marker', records);
    const page = start(disk);
    expect(await page.vault.restored).toEqual(legacy);
    expect(await page.vault.storage.getItem(KEY)).toBe(memory);
    expect(page.vault.hasStoredSession()).toBe(memory !== null);
    expect(page.uploads).toEqual(memory ? ['update u1'] : []);
  });

  it('a sign-out whose clear failed twice: the next start is signed out and clears the vault', async () => {
    const disk = new FakeDisk();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const first = start(disk);
    await first.vault.storage.setItem(KEY, session(1));
    await first.settle();
    disk.failing.add('save');
    await first.vault.storage.removeItem(KEY);
    await first.settle();
    expect(first.failures).toContain('clear');
    expect(first.local.getItem(TOMBSTONE_KEY)).toBe('42');
    expect(disk.record('session')).toBe(session(1));

    disk.failing.clear();
    const next = start(disk, first.local);
    expect(await next.vault.restored).toBeNull();
    expect(await next.vault.storage.getItem(KEY)).toBeNull();
    await next.settle();
    expect(disk.record('session')).toBeUndefined();
    expect(next.local.getItem(TOMBSTONE_KEY)).toBeNull();
  });

  it('a read that never answers counts as nothing stored after the time limit', async () => {
    const disk = new FakeDisk();
    disk.seed(PATH, 'marker', { session: session(1) });
    disk.hanging.add('get');
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const page = start(disk, new FakeLocal(), { readTimeoutMs: 5 });
    expect(await page.vault.restored).toBeNull();
    expect(await page.vault.storage.getItem(KEY)).toBeNull();
    expect(page.failures).toEqual(['read']);
  });

  it.each([
    { name: 'the plain copy is newer', plain: 2000, vault: 1500, wins: 'plain' },
    { name: 'the vault copy is newer', plain: 1500, vault: 2000, wins: 'vault' },
  ])('both copies, $name: the later expiry wins and the plain copy goes', async ({ plain, vault, wins }) => {
    const disk = new FakeDisk();
    disk.seed(PATH, 'marker', { session: session(2, { expiresAt: vault }) });
    const local = new FakeLocal();
    local.items.set(KEY, session(1, { expiresAt: plain }));
    const page = start(disk, local);
    await page.settle();
    const want = wins === 'plain' ? session(1, { expiresAt: plain }) : session(2, { expiresAt: vault });
    expect(await page.vault.storage.getItem(KEY)).toBe(want);
    expect(disk.record('session')).toBe(want);
    expect(local.getItem(KEY)).toBeNull();
  });
});

describe('legacy local storage and store failures', () => {
  it('an adopted plain copy is written to the vault and dropped only after the write', async () => {
    const disk = new FakeDisk();
    disk.hanging.add('put');
    const local = new FakeLocal();
    local.items.set(KEY, session(1));
    const page = start(disk, local);
    expect(await page.vault.storage.getItem(KEY)).toBe(session(1));
    await page.settle();
    expect(local.getItem(KEY)).toBe(session(1)); // the write has not answered yet
    disk.hanging.clear();
    const next = start(disk, local);
    await next.settle();
    expect(disk.record('session')).toBe(session(1));
    expect(local.getItem(KEY)).toBeNull();
  });

  it('no credential store: the legacy vault goes, nothing durable is kept, the user is told, a later write tries again', async () => {
    const disk = new FakeDisk();
    disk.seed(LEGACY, 'machine-id', { session: session(9) });
    disk.keyError = 'OS credential store unavailable: timed out';
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const local = new FakeLocal();
    local.items.set(KEY, session(1));
    const page = start(disk, local);
    await page.settle();
    expect(disk.files.has(LEGACY)).toBe(false);
    expect(page.failures).toEqual(['read', 'write']);
    expect(local.getItem(KEY)).toBeNull(); // no refresh token left in the clear
    expect(await page.vault.storage.getItem(KEY)).toBe(session(1)); // signed in for this run
    expect(page.notDurable).toHaveBeenCalledTimes(1);

    disk.keyError = null;
    await page.vault.storage.setItem(KEY, session(2));
    await page.settle();
    expect(disk.record('session')).toBe(session(2));
  });

  it.each([
    { name: 'a full session', legacy: { session: session(5) }, want: { session: session(5) } },
    {
      name: 'two tokens',
      legacy: { access_token: 'a', refresh_token: 'r' },
      want: { access_token: 'a', refresh_token: 'r' },
    },
    { name: 'nothing usable', legacy: { access_token: 'a' }, want: {} },
  ])('the legacy vault is moved once: $name', async ({ legacy, want }) => {
    const disk = new FakeDisk();
    disk.seed(LEGACY, 'machine-id', legacy);
    const page = start(disk);
    await page.settle();
    for (const [k, v] of Object.entries(want)) expect(disk.record(k)).toBe(v);
    expect(disk.files.has(LEGACY)).toBe(false);
    await page.vault.storage.setItem(KEY, session(1));
    await page.settle();
    expect(disk.legacyDeletes).toBe(1);
    expect(disk.calls.filter((c) => c === 'prepare')).toHaveLength(1);
  });

  it('the legacy vault never overwrites a session already in the new one, and an unreadable one is deleted', async () => {
    const disk = new FakeDisk();
    disk.seed(PATH, 'marker', { session: session(1) });
    disk.seed(LEGACY, 'other-machine', { session: session(9) });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const page = start(disk);
    await page.settle();
    expect(await page.vault.storage.getItem(KEY)).toBe(session(1));
    expect(disk.files.has(LEGACY)).toBe(false);
  });
});
