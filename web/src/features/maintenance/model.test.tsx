// The maintenance schedule, whether the screen blocks a path, the banner text;
// and the hook's re-evaluation every minute with fake timers.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { bannerText, maintenanceBlocks, parseScheduleTime, scheduledStatus } from './model';
import { useScheduledMaintenance } from './useScheduledMaintenance';
import * as source from '../system-settings/source';

const at = (iso: string) => new Date(iso);
const NOW = Date.parse('2026-12-16T12:00:00Z');

describe('scheduledStatus', () => {
  it.each([
    { name: 'not enabled', enabled: false, start: '2026-12-16T11:00:00Z', end: null, want: 'disabled' },
    { name: 'enabled without a start', enabled: true, start: null, end: '2026-12-16T13:00:00Z', want: 'disabled' },
    { name: 'start in the future', enabled: true, start: '2026-12-16T12:00:01Z', end: null, want: 'pending' },
    { name: 'start now', enabled: true, start: '2026-12-16T12:00:00Z', end: null, want: 'active' },
    {
      name: 'inside the window',
      enabled: true,
      start: '2026-12-16T11:00:00Z',
      end: '2026-12-16T12:00:00Z',
      want: 'active',
    },
    {
      name: 'after the end',
      enabled: true,
      start: '2026-12-16T11:00:00Z',
      end: '2026-12-16T11:59:59Z',
      want: 'expired',
    },
  ] as const)('$name → $want', ({ enabled, start, end, want }) => {
    expect(scheduledStatus(enabled, start ? at(start) : null, end ? at(end) : null, NOW)).toBe(want);
  });

  it.each([
    ['', null],
    ['null', null],
    ['not a date', null],
    [null, null],
    [42, null],
  ])('parseScheduleTime(%j)', (value, want) => expect(parseScheduleTime(value)).toEqual(want));
  it('parses a date', () => expect(parseScheduleTime('2026-12-16T11:00:00Z')).toEqual(at('2026-12-16T11:00:00Z')));
});

describe('maintenanceBlocks', () => {
  it.each([
    { path: '/projects', shown: true, staff: false, want: true },
    { path: '/auth', shown: true, staff: false, want: true },
    { path: '/', shown: true, staff: false, want: false },
    { path: '/admin', shown: true, staff: false, want: false },
    { path: '/admin/settings', shown: true, staff: false, want: false },
    { path: '/administrator', shown: true, staff: false, want: true },
    { path: '/projects', shown: true, staff: true, want: false },
    { path: '/projects', shown: false, staff: false, want: false },
  ])('$path shown=$shown staff=$staff → $want', ({ path, shown, staff, want }) => {
    expect(maintenanceBlocks(shown, staff, path)).toBe(want);
  });

  it('words the banner by what caused it', () => {
    expect(bannerText({ inScheduledWindowWithEnd: true, formattedEnd: 'Dec 16, 1:00 PM', manualFlag: true })).toBe(
      'Scheduled Maintenance Active — Ends Dec 16, 1:00 PM',
    );
    expect(bannerText({ inScheduledWindowWithEnd: false, formattedEnd: '', manualFlag: true })).toBe(
      'Maintenance Mode Active — Regular users cannot access the site',
    );
    expect(bannerText({ inScheduledWindowWithEnd: false, formattedEnd: '', manualFlag: false })).toBe(
      'Maintenance Mode Active',
    );
  });
});

describe('useScheduledMaintenance', () => {
  afterEach(() => vi.useRealTimers());

  it('opens when the start passes and closes after the end, within a minute', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, now: Date.parse('2026-12-16T11:58:30Z') });
    vi.spyOn(source, 'fetchSystemSettings').mockResolvedValue([
      { key: 'scheduled_maintenance_enabled', value: '"true"', category: null },
      { key: 'scheduled_maintenance_start', value: '2026-12-16T12:00:00Z', category: null },
      { key: 'scheduled_maintenance_end', value: '2026-12-16T12:30:00Z', category: null },
    ]);
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const wrapper = ({ children }: { children: ReactNode }) => (
      <QueryClientProvider client={client}>{children}</QueryClientProvider>
    );
    const { result } = renderHook(() => useScheduledMaintenance(), { wrapper });
    await waitFor(() => expect(result.current.status).toBe('pending'));
    expect(result.current.timeUntilStart).toBeGreaterThan(0);
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(result.current.status).toBe('active');
    await act(() => vi.advanceTimersByTimeAsync(30 * 60_000));
    expect(result.current.status).toBe('expired');
  });
});
