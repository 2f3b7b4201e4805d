// The page as it starts in the shell, signed out: where each path lands, the
// return path kept for a guarded page, redirects, the 404 screen, the
// maintenance screen, and the query defaults.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import { App } from './App';
import { createQueryClient, QUERY_DEFAULTS } from './queryClient';
import * as settings from '../features/system-settings/source';
import { INTENDED_PATH_KEY } from '../lib/safePath';

function start(path: string) {
  window.history.replaceState(null, '', path);
  return render(<App queryClient={createQueryClient()} />);
}
const screenName = async () => (await screen.findByRole('heading', { level: 1 })).textContent;

beforeEach(() => {
  vi.spyOn(settings, 'fetchSystemSettings').mockResolvedValue([
    { key: 'maintenance_mode_enabled', value: false, category: null },
  ]);
  vi.spyOn(settings, 'probeSystemSettings').mockResolvedValue();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  sessionStorage.clear();
});
afterEach(() => vi.restoreAllMocks());

describe('routes signed out', () => {
  it.each([
    { path: '/', lands: '/auth', shows: 'Sign in' },
    { path: '/index.html', lands: '/auth', shows: 'Sign in' },
    { path: '/auth', lands: '/auth', shows: 'Sign in' },
    { path: '/help', lands: '/help', shows: 'Help' },
    { path: '/terms', lands: '/terms-of-service', shows: 'Terms of service' },
    { path: '/tos', lands: '/terms-of-service', shows: 'Terms of service' },
    { path: '/tools/word-counter', lands: '/auth', shows: 'Sign in' },
    { path: '/reports', lands: '/auth', shows: 'Sign in' },
    { path: '/blog', lands: '/blog', shows: '404' },
    { path: '/download', lands: '/download', shows: '404' },
  ])('$path lands on $lands showing "$shows"', async ({ path, lands, shows }) => {
    start(path);
    await waitFor(() => expect(window.location.pathname).toBe(lands));
    await waitFor(async () => expect(await screenName()).toBe(shows));
  });

  it('remembers a guarded page with its query for after sign-in', async () => {
    start('/projects/p1?tab=files');
    await waitFor(() => expect(window.location.pathname).toBe('/auth'));
    expect(sessionStorage.getItem(INTENDED_PATH_KEY)).toBe('/projects/p1?tab=files');
  });

  it('offers the way home from a missing path', async () => {
    start('/nope');
    expect(await screen.findByText('Return to Home')).toBeTruthy();
  });
});

describe('maintenance', () => {
  it.each([
    { name: 'the manual switch', rows: [{ key: 'maintenance_mode_enabled', value: '"true"', category: null }] },
    {
      name: 'an active scheduled window',
      rows: [
        { key: 'scheduled_maintenance_enabled', value: true, category: null },
        { key: 'scheduled_maintenance_start', value: '2000-01-01T00:00:00Z', category: null },
        { key: 'scheduled_maintenance_end', value: '2999-01-01T00:00:00Z', category: null },
        { key: 'maintenance_message', value: 'Moving house', category: null },
      ],
    },
  ])('$name replaces the sign-in screen with the maintenance screen', async ({ rows }) => {
    vi.mocked(settings.fetchSystemSettings).mockResolvedValue(rows);
    start('/auth');
    expect(await screen.findByText('Under Maintenance')).toBeTruthy();
    expect(screen.getByTestId('maintenance-banner')).toBeTruthy();
    expect(screen.getByText('Admin? Click here to login').getAttribute('href')).toBe('/');
  });

  it('a failed settings read leaves maintenance off', async () => {
    vi.mocked(settings.fetchSystemSettings).mockRejectedValue(new Error('down'));
    start('/help');
    await waitFor(async () => expect(await screenName()).toBe('Help'));
    expect(screen.queryByText('Under Maintenance')).toBeNull();
  });
});

it('configures the data cache: fresh 30 s, two retries, no refetch on focus', () => {
  const defaults = createQueryClient().getDefaultOptions().queries;
  expect(defaults).toMatchObject({ staleTime: 30_000, retry: 2, refetchOnWindowFocus: false });
  expect(QUERY_DEFAULTS).toEqual({ staleTime: 30_000, retry: 2, refetchOnWindowFocus: false });
});
