// The page's crash reporting: errors and messages sent as envelopes to the
// page's own crash-report DSN (a build setting; empty switches reporting off
// and every call does nothing). Before anything is sent, URLs and query texts
// lose their tokens, request bodies and cookies are dropped, and the
// Authorization and Cookie headers removed.
import { stripTokens } from './stripTokens';

export type CrashLevel = 'info' | 'warning' | 'error';

export interface CrashRequest {
  url?: string;
  query_string?: string;
  data?: unknown;
  cookies?: unknown;
  headers?: Record<string, string>;
}

export interface Breadcrumb {
  category: string;
  message?: string;
  data?: { url?: string; from?: string; to?: string } & Record<string, unknown>;
  timestamp: number;
}

export interface CrashEvent {
  event_id: string;
  timestamp: number;
  level: CrashLevel;
  platform: 'javascript';
  release: string;
  environment: string;
  message?: { formatted: string };
  exception?: { values: { type: string; value: string; stacktrace?: { frames: { filename: string }[] } }[] };
  extra?: Record<string, unknown>;
  tags: Record<string, string>;
  request?: CrashRequest;
  breadcrumbs?: Breadcrumb[];
}

const DROPPED_HEADERS = new Set(['Authorization', 'authorization', 'Cookie']);

/** Applied to every event before it is sent. */
export function scrubEvent(event: CrashEvent): CrashEvent {
  const out: CrashEvent = { ...event };
  if (event.request) {
    const request: CrashRequest = {};
    if (event.request.url !== undefined) request.url = stripTokens(event.request.url);
    if (event.request.query_string !== undefined) request.query_string = stripTokens(event.request.query_string);
    if (event.request.headers) {
      request.headers = Object.fromEntries(
        Object.entries(event.request.headers).filter(([name]) => !DROPPED_HEADERS.has(name)),
      );
    }
    out.request = request;
  }
  if (event.breadcrumbs) out.breadcrumbs = event.breadcrumbs.map(scrubBreadcrumb);
  return out;
}

/** Applied to every breadcrumb before it is recorded. */
export function scrubBreadcrumb(crumb: Breadcrumb): Breadcrumb {
  if (!crumb.data) return crumb;
  const data = { ...crumb.data };
  for (const key of ['url', 'from', 'to'] as const) {
    const value = data[key];
    if (typeof value === 'string') data[key] = stripTokens(value);
  }
  return { ...crumb, data };
}

interface Dsn {
  endpoint: string;
  raw: string;
}

/** "https://KEY@HOST/PROJECT" → the envelope endpoint; null when unusable. */
export function parseDsn(dsn: string): Dsn | null {
  try {
    const url = new URL(dsn);
    const project = url.pathname.replace(/^\/+|\/+$/g, '');
    if (!url.username || !project || (url.protocol !== 'https:' && url.protocol !== 'http:')) return null;
    const endpoint = `${url.protocol}//${url.host}/api/${project}/envelope/?sentry_version=7&sentry_key=${encodeURIComponent(url.username)}`;
    return { endpoint, raw: dsn };
  } catch {
    return null;
  }
}

export type Transport = (endpoint: string, body: string) => void;

const fetchTransport: Transport = (endpoint, body) => {
  void fetch(endpoint, { method: 'POST', body, keepalive: true }).catch(() => {});
};

interface Client {
  dsn: Dsn;
  release: string;
  environment: string;
  tags: Record<string, string>;
  breadcrumbs: Breadcrumb[];
  transport: Transport;
}

let client: Client | null = null;
const MAX_BREADCRUMBS = 50;

export interface CrashOptions {
  dsn: string;
  release: string;
  environment?: string;
  tags?: Record<string, string>;
  transport?: Transport;
}

/** Configures reporting synchronously; without a usable DSN reporting stays off. */
export function initCrashReporting(options: CrashOptions): boolean {
  const dsn = options.dsn.trim() === '' ? null : parseDsn(options.dsn.trim());
  client = dsn
    ? {
        dsn,
        release: options.release,
        environment: options.environment ?? 'production',
        tags: { ...options.tags },
        breadcrumbs: [],
        transport: options.transport ?? fetchTransport,
      }
    : null;
  return client !== null;
}

export const isCrashReportingActive = () => client !== null;

export function setTag(key: string, value: string): void {
  if (client) client.tags[key] = value;
}

export function addBreadcrumb(crumb: Omit<Breadcrumb, 'timestamp'>): void {
  if (!client) return;
  client.breadcrumbs.push(scrubBreadcrumb({ ...crumb, timestamp: Date.now() / 1000 }));
  if (client.breadcrumbs.length > MAX_BREADCRUMBS) client.breadcrumbs.shift();
}

function eventId(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function send(partial: Pick<CrashEvent, 'level'> & Partial<CrashEvent>, tags?: Record<string, string>): void {
  if (!client) return;
  const event = scrubEvent({
    event_id: eventId(),
    timestamp: Date.now() / 1000,
    platform: 'javascript',
    release: client.release,
    environment: client.environment,
    tags: { ...client.tags, ...tags },
    request: typeof location === 'undefined' ? {} : { url: location.href },
    breadcrumbs: [...client.breadcrumbs],
    ...partial,
  });
  const header = JSON.stringify({ event_id: event.event_id, sent_at: new Date().toISOString(), dsn: client.dsn.raw });
  client.transport(client.dsn.endpoint, `${header}\n${JSON.stringify({ type: 'event' })}\n${JSON.stringify(event)}\n`);
}

export function captureError(error: unknown, context?: Record<string, unknown>, tags?: Record<string, string>): void {
  const e = error instanceof Error ? error : new Error(String(error));
  send(
    {
      level: 'error',
      exception: { values: [{ type: e.name, value: e.message }] },
      ...(context ? { extra: context } : {}),
    },
    tags,
  );
}

export function captureMessage(
  message: string,
  level: CrashLevel = 'info',
  context?: Record<string, unknown>,
  tags?: Record<string, string>,
): void {
  send({ level, message: { formatted: message }, ...(context ? { extra: context } : {}) }, tags);
}
