// @vitest-environment node
// Classifying an unexpected sign-out from the evidence kept before it.
import { describe, expect, it, vi } from 'vitest';
import { AuthDiagnostics, reportSessionLoss, type RefreshOutcome } from './authDiagnostics';

describe('buildSessionLossReport', () => {
  it.each<{ name: string; last?: RefreshOutcome; want: Record<string, unknown> }>([
    { name: 'no refresh recorded', want: { reason: 'storage_lost' } },
    { name: 'last refresh succeeded', last: { ok: true, status: 200, at: 100 }, want: { reason: 'storage_lost' } },
    {
      name: 'refused with a fatal code',
      last: { ok: false, status: 400, errorCode: 'refresh_token_not_found', at: 400 },
      want: {
        reason: 'refresh_rejected',
        lastRefreshStatus: 400,
        lastRefreshErrorCode: 'refresh_token_not_found',
        msSinceLastRefresh: 600,
      },
    },
    {
      name: 'no answer',
      last: { ok: false, status: 0, at: 900 },
      want: { reason: 'refresh_network', lastRefreshStatus: 0, msSinceLastRefresh: 100 },
    },
    {
      name: 'server error',
      last: { ok: false, status: 503, at: 0 },
      want: { reason: 'refresh_network', lastRefreshStatus: 503, msSinceLastRefresh: 1000 },
    },
    {
      name: 'a 499 is a refusal',
      last: { ok: false, status: 499, at: 1000 },
      want: { reason: 'refresh_rejected', lastRefreshStatus: 499, msSinceLastRefresh: 0 },
    },
  ])('$name', ({ last, want }) => {
    const diagnostics = new AuthDiagnostics();
    if (last) diagnostics.recordRefreshOutcome(last);
    expect(diagnostics.buildSessionLossReport(1000, false, 'desktop-linux')).toEqual({
      ...want,
      online: false,
      platform: 'desktop-linux',
    });
  });

  it('the expected-sign-out flag covers exactly one sign-out', () => {
    const diagnostics = new AuthDiagnostics();
    diagnostics.markUserInitiatedSignOut();
    expect(diagnostics.buildSessionLossReport(1, true, 'web')).toBeNull();
    expect(diagnostics.buildSessionLossReport(2, true, 'web')).toMatchObject({ reason: 'storage_lost' });
  });

  it('attaches the last vault failure to any reason until it is cleared', () => {
    const diagnostics = new AuthDiagnostics(() => 77);
    diagnostics.recordSecureStoreFailure('write', 'vault', new Error('locked'));
    diagnostics.recordSecureStoreFailure('read', 'vault', 'gone');
    const failure = { op: 'read', store: 'vault', message: 'gone', at: 77 };
    expect(diagnostics.getSecureStoreFailure()).toEqual(failure);
    expect(diagnostics.buildSessionLossReport(1, true, 'web')).toMatchObject({
      reason: 'storage_lost',
      secureStoreFailure: failure,
    });
    diagnostics.recordRefreshOutcome({ ok: false, status: 0, at: 1 });
    expect(diagnostics.buildSessionLossReport(1, true, 'web')).toMatchObject({
      reason: 'refresh_network',
      secureStoreFailure: failure,
    });
    diagnostics.clearSecureStoreFailure();
    expect(diagnostics.buildSessionLossReport(1, true, 'web')).not.toHaveProperty('secureStoreFailure');
  });
});

describe('reportSessionLoss', () => {
  it('warns and sends the report with its reason and platform as tags', () => {
    const diagnostics = new AuthDiagnostics();
    diagnostics.recordRefreshOutcome({ ok: false, status: 400, errorCode: 'session_expired', at: 5 });
    const warn = vi.fn();
    const send = vi.fn();
    const report = reportSessionLoss(diagnostics, {
      now: () => 10,
      online: () => true,
      platform: () => 'desktop-windows',
      warn,
      send,
    });
    expect(report).toMatchObject({ reason: 'refresh_rejected' });
    expect(warn).toHaveBeenCalledWith('[Auth] session lost:', report);
    expect(send).toHaveBeenCalledWith(
      'auth session lost',
      'warning',
      { session_loss: report },
      { session_loss_reason: 'refresh_rejected', platform: 'desktop-windows' },
    );
  });

  it('sends nothing for an expected sign-out, and never throws', () => {
    const diagnostics = new AuthDiagnostics();
    diagnostics.markUserInitiatedSignOut();
    const send = vi.fn();
    expect(reportSessionLoss(diagnostics, { send, warn: vi.fn() })).toBeNull();
    expect(send).not.toHaveBeenCalled();
    const failing = vi.fn(() => {
      throw new Error('offline');
    });
    expect(() => reportSessionLoss(diagnostics, { send: failing, warn: vi.fn() })).not.toThrow();
  });
});
