// Evidence kept for an unexpected sign-out: the last token refresh's outcome,
// the last failure of the durable session copy, and whether the coming
// sign-out was asked for. On a "signed out" event the evidence is classified
// into a report for crash reporting; it never carries a token or user data.
import { captureMessage } from '../lib/crashReporting';

export interface RefreshOutcome {
  ok: boolean;
  /** HTTP status; 0 when no response came. */
  status: number;
  errorCode?: string;
  /** Milliseconds since the epoch. */
  at: number;
}

export type SecureStoreOp = 'write' | 'read' | 'clear';
export type SecureStoreName = 'vault' | 'mobile';

export interface SecureStoreFailure {
  op: SecureStoreOp;
  store: SecureStoreName;
  message: string;
  at: number;
}

export type SessionLossReason = 'refresh_rejected' | 'refresh_network' | 'storage_lost';

export interface SessionLossReport {
  reason: SessionLossReason;
  lastRefreshStatus?: number;
  lastRefreshErrorCode?: string;
  msSinceLastRefresh?: number;
  online: boolean;
  platform: string;
  secureStoreFailure?: SecureStoreFailure;
}

/** A refresh that got no answer or a server error never proves the session was refused. */
export const isNetworkRefreshStatus = (status: number) => status === 0 || status >= 500;

export class AuthDiagnostics {
  private lastRefresh: RefreshOutcome | null = null;
  private expectingSignOut = false;
  private storeFailure: SecureStoreFailure | null = null;

  constructor(private readonly clock: () => number = Date.now) {}

  recordRefreshOutcome(outcome: RefreshOutcome): void {
    this.lastRefresh = { ...outcome };
  }

  recordSecureStoreFailure(op: SecureStoreOp, store: SecureStoreName, error: unknown): void {
    const message = error instanceof Error ? error.message : String(error);
    this.storeFailure = { op, store, message, at: this.clock() };
  }

  getSecureStoreFailure(): SecureStoreFailure | null {
    return this.storeFailure;
  }

  clearSecureStoreFailure(): void {
    this.storeFailure = null;
  }

  /** Called just before a sign-out the user or the page asked for; covers exactly one. */
  markUserInitiatedSignOut(): void {
    this.expectingSignOut = true;
  }

  buildSessionLossReport(now: number, online: boolean, platform: string): SessionLossReport | null {
    if (this.expectingSignOut) {
      this.expectingSignOut = false;
      return null;
    }
    const base = { online, platform, ...(this.storeFailure ? { secureStoreFailure: this.storeFailure } : {}) };
    const last = this.lastRefresh;
    if (!last || last.ok) return { reason: 'storage_lost', ...base };
    return {
      reason: isNetworkRefreshStatus(last.status) ? 'refresh_network' : 'refresh_rejected',
      ...base,
      lastRefreshStatus: last.status,
      ...(last.errorCode ? { lastRefreshErrorCode: last.errorCode } : {}),
      msSinceLastRefresh: now - last.at,
    };
  }
}

/** The page's one instance. */
export const authDiagnostics = new AuthDiagnostics();

export interface SessionLossSink {
  now: () => number;
  online: () => boolean;
  platform: () => string;
  warn: (message: string, report: SessionLossReport) => void;
  send: typeof captureMessage;
}

const defaultSink: SessionLossSink = {
  now: Date.now,
  online: () => (typeof navigator === 'undefined' ? true : navigator.onLine !== false),
  platform: () => 'web',
  warn: (message, report) => console.warn(message, report),
  send: captureMessage,
};

/** Called on every "signed out" event; an expected one reports nothing. Never throws. */
export function reportSessionLoss(
  diagnostics: AuthDiagnostics = authDiagnostics,
  sink: Partial<SessionLossSink> = {},
): SessionLossReport | null {
  const s = { ...defaultSink, ...sink };
  try {
    const report = diagnostics.buildSessionLossReport(s.now(), s.online(), s.platform());
    if (!report) return null;
    s.warn('[Auth] session lost:', report);
    s.send(
      'auth session lost',
      'warning',
      { session_loss: report },
      { session_loss_reason: report.reason, platform: report.platform },
    );
    return report;
  } catch {
    return null;
  }
}
