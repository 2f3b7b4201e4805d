// @vitest-environment node
// Pure helpers: platform detection, return paths, token stripping, chunk retry.
import { describe, expect, it, vi } from 'vitest';
import { detectPlatform, platformState } from './platform';
import { consumeIntendedPath, INTENDED_PATH_KEY, isSafeInternalPath, rememberIntendedPath } from './safePath';
import { stripTokens } from './stripTokens';
import { CHUNK_RELOAD_KEY, loadWithRetry, type ReloadDeps } from './chunkReload';
import { formatDuration, formatFileSize } from './format';

describe('detectPlatform', () => {
  it.each([
    { name: 'the Linux desktop shell', s: { desktopShell: true, platformText: 'Linux x86_64' }, want: 'desktop-linux' },
    { name: 'the Windows shell', s: { desktopShell: true, platformText: 'Win32' }, want: 'desktop-windows' },
    { name: 'the macOS shell', s: { desktopShell: true, platformText: 'MacIntel' }, want: 'desktop-macos' },
    { name: 'a shell on an unknown OS', s: { desktopShell: true, platformText: 'FreeBSD amd64' }, want: 'web' },
    {
      name: 'unknown OS falls through to mobile',
      s: { desktopShell: true, platformText: 'x', mobilePlatform: 'ios' },
      want: 'mobile-ios',
    },
    {
      name: 'the mobile shell',
      s: { desktopShell: false, platformText: 'Linux armv8l', mobilePlatform: 'android' },
      want: 'mobile-android',
    },
    { name: 'a browser on Linux', s: { desktopShell: false, platformText: 'Linux x86_64' }, want: 'web' },
    {
      name: 'a mobile shell of another kind',
      s: { desktopShell: false, platformText: '', mobilePlatform: 'web' },
      want: 'web',
    },
  ] as const)('$name → $want', ({ s, want }) => {
    expect(detectPlatform(s)).toBe(want);
  });

  it('derives the flags', () => {
    expect(platformState('desktop-linux')).toEqual({
      platform: 'desktop-linux',
      isWeb: false,
      isNative: true,
      isDesktop: true,
      isMobile: false,
    });
    expect(platformState('web')).toMatchObject({ isWeb: true, isNative: false, isDesktop: false, isMobile: false });
    expect(platformState('mobile-ios')).toMatchObject({ isNative: true, isMobile: true, isDesktop: false });
  });
});

describe('isSafeInternalPath', () => {
  it.each([
    ['/projects', true],
    ['/projects/p1/meetings/m1?tab=minutes#top', true],
    ['/', true],
    ['/authx', true],
    ['/auth/confirm', true],
    ['', false],
    ['projects', false],
    ['//evil.example/x', false],
    ['/\\evil.example', false],
    ['https://evil.example/', false],
    ['/auth', false],
    ['/auth?next=/x', false],
    ['/access-denied', false],
    ['/access-denied?x=1', false],
    ['/a b', false],
    ['/a\tb', false],
    ['/a\nb', false],
    ['/a\u007fb', false],
    ['/%2F%2Fevil.example', true],
    [42, false],
    [null, false],
  ])('%j → %s', (value, safe) => {
    expect(isSafeInternalPath(value)).toBe(safe);
  });

  it('remembers only safe paths and hands a stored path back once', () => {
    const store = new Map<string, string>();
    const storage = {
      getItem: (k: string) => store.get(k) ?? null,
      setItem: (k: string, v: string) => void store.set(k, v),
      removeItem: (k: string) => void store.delete(k),
    };
    rememberIntendedPath('//evil.example', storage);
    expect(store.size).toBe(0);
    rememberIntendedPath('/reports?range=7d', storage);
    expect(consumeIntendedPath(storage)).toBe('/reports?range=7d');
    expect(consumeIntendedPath(storage)).toBeUndefined();
    // A value tampered with in storage is removed and not followed.
    store.set(INTENDED_PATH_KEY, 'https://evil.example');
    expect(consumeIntendedPath(storage)).toBeUndefined();
    expect(store.has(INTENDED_PATH_KEY)).toBe(false);
  });

  it('skips storage that throws', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
      removeItem: () => {
        throw new Error('denied');
      },
    };
    expect(() => rememberIntendedPath('/projects', broken)).not.toThrow();
    expect(consumeIntendedPath(broken)).toBeUndefined();
  });
});

describe('stripTokens', () => {
  it.each([
    ['https://x/cb?code=abc&error_code=otp_expired', 'https://x/cb?code=[redacted]&error_code=otp_expired'],
    [
      'https://x/#access_token=a.b.c&refresh_token=r&type=bearer',
      'https://x/#access_token=[redacted]&refresh_token=[redacted]&type=bearer',
    ],
    ['/rest/v1/t?APIKEY=sb_pub&select=*', '/rest/v1/t?APIKEY=[redacted]&select=*'],
    ['?token=t1&token_hash=h&x=1', '?token=[redacted]&token_hash=[redacted]&x=1'],
    ['?provider_token=p#api_key=k', '?provider_token=[redacted]#api_key=[redacted]'],
    ['?mytoken=1&xcode=2', '?mytoken=1&xcode=2'],
    ['code=abc', 'code=[redacted]'],
    ['https://x/a?state=s&code=1&code=2', 'https://x/a?state=s&code=[redacted]&code=[redacted]'],
  ])('%s', (input, want) => {
    expect(stripTokens(input)).toBe(want);
  });
});

describe('loadWithRetry', () => {
  const chunkError = new Error('Failed to fetch dynamically imported module: /assets/x.js');
  function deps(now: number, stored?: string) {
    const store = new Map<string, string>(stored === undefined ? [] : [[CHUNK_RELOAD_KEY, stored]]);
    const d: ReloadDeps & { store: Map<string, string> } = {
      store,
      now: () => now,
      wait: vi.fn(async () => {}),
      storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => void store.set(k, v) },
      reload: vi.fn(),
    };
    return d;
  }

  it('passes an error that is not a chunk failure on at once', async () => {
    const d = deps(50_000);
    const load = vi.fn().mockRejectedValue(new TypeError('x is not a function'));
    await expect(loadWithRetry(load, d)).rejects.toThrow('x is not a function');
    expect(load).toHaveBeenCalledTimes(1);
    expect(d.wait).not.toHaveBeenCalled();
  });

  it('retries a chunk failure once after 1 s', async () => {
    const d = deps(50_000);
    const load = vi.fn().mockRejectedValueOnce(chunkError).mockResolvedValueOnce('screen');
    await expect(loadWithRetry(load, d)).resolves.toBe('screen');
    expect(d.wait).toHaveBeenCalledWith(1000);
    expect(d.reload).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'no earlier reload', stored: undefined },
    { name: 'an earlier reload 10.001 s ago', stored: String(50_000 - 10_001) },
  ])('reloads the document after two failures with $name, leaving the load pending', async ({ stored }) => {
    const d = deps(50_000, stored);
    const load = vi.fn().mockRejectedValue(chunkError);
    let settled = false;
    void loadWithRetry(load, d).finally(() => (settled = true));
    await vi.waitFor(() => expect(d.reload).toHaveBeenCalledTimes(1));
    expect(d.store.get(CHUNK_RELOAD_KEY)).toBe('50000');
    await Promise.resolve();
    expect(settled).toBe(false);
  });

  it('fails with the second error when a reload happened within 10 s', async () => {
    const d = deps(50_000, String(45_000));
    const second = new Error('Loading chunk 7 failed');
    const load = vi.fn().mockRejectedValueOnce(chunkError).mockRejectedValueOnce(second);
    await expect(loadWithRetry(load, d)).rejects.toBe(second);
    expect(d.reload).not.toHaveBeenCalled();
  });
});

describe('formatters', () => {
  it.each([
    [0, '0:00'],
    [59, '0:59'],
    [60, '1:00'],
    [3599, '59:59'],
    [3600, '1:00:00'],
    [14400, '4:00:00'],
  ])('formatDuration(%d) = %s', (s, want) => expect(formatDuration(s)).toBe(want));
  it.each([
    [500, '500 KB'],
    [1023.4, '1023 KB'],
    [1024, '1.0 MB'],
    [1536, '1.5 MB'],
  ])('formatFileSize(%d) = %s', (kb, want) => expect(formatFileSize(kb)).toBe(want));
});
