// @vitest-environment node
// Crash reporting: off without a DSN; with one, events carry the tags and
// never a token, a body, cookies or credential headers.
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  addBreadcrumb,
  captureError,
  captureMessage,
  initCrashReporting,
  parseDsn,
  scrubEvent,
  setTag,
  type CrashEvent,
} from './crashReporting';

afterEach(() => void initCrashReporting({ dsn: '', release: 'x' }));

const sent = (transport: ReturnType<typeof vi.fn>) =>
  transport.mock.calls.map(([, body]) => JSON.parse(String(body).trim().split('\n')[2] ?? '{}') as CrashEvent);

describe('crash reporting', () => {
  it('does nothing without a DSN', () => {
    const transport = vi.fn();
    expect(initCrashReporting({ dsn: '  ', release: '1.1.3+dev', transport })).toBe(false);
    captureError(new Error('x'));
    captureMessage('y', 'warning');
    setTag('a', 'b');
    expect(transport).not.toHaveBeenCalled();
  });

  it('sends errors and messages with the tags to the envelope endpoint', () => {
    const transport = vi.fn();
    initCrashReporting({
      dsn: 'https://pub@reports.example/42',
      release: '1.1.3+dev',
      tags: { platform: 'desktop-linux' },
      transport,
    });
    setTag('area', 'recording');
    captureError(new TypeError('boom'), { componentStack: 'at X' }, { boundary: 'route' });
    captureMessage('slow start', 'warning');
    expect(transport.mock.calls[0]?.[0]).toBe(
      'https://reports.example/api/42/envelope/?sentry_version=7&sentry_key=pub',
    );
    const [error, message] = sent(transport);
    expect(error).toMatchObject({
      level: 'error',
      release: '1.1.3+dev',
      environment: 'production',
      tags: { platform: 'desktop-linux', area: 'recording', boundary: 'route' },
      exception: { values: [{ type: 'TypeError', value: 'boom' }] },
      extra: { componentStack: 'at X' },
    });
    expect(message).toMatchObject({ level: 'warning', message: { formatted: 'slow start' } });
  });

  it('strips tokens from breadcrumbs as they are recorded', () => {
    const transport = vi.fn();
    initCrashReporting({ dsn: 'https://pub@reports.example/42', release: 'r', transport });
    addBreadcrumb({ category: 'navigation', data: { from: '/auth?code=abc', to: '/projects#access_token=t' } });
    captureMessage('m');
    expect(sent(transport)[0]?.breadcrumbs?.[0]?.data).toEqual({
      from: '/auth?code=[redacted]',
      to: '/projects#access_token=[redacted]',
    });
  });

  it('scrubs the request of an event', () => {
    const event = scrubEvent({
      event_id: 'e',
      timestamp: 0,
      level: 'error',
      platform: 'javascript',
      release: 'r',
      environment: 'production',
      tags: {},
      request: {
        url: 'https://x/cb?code=1&error_code=2',
        query_string: 'refresh_token=r&apikey=k',
        data: { password: 'p' },
        cookies: 'sid=1',
        headers: { Authorization: 'Bearer t', authorization: 'Bearer t', Cookie: 'sid', Accept: 'json' },
      },
    });
    expect(event.request).toEqual({
      url: 'https://x/cb?code=[redacted]&error_code=2',
      query_string: 'refresh_token=[redacted]&apikey=[redacted]',
      headers: { Accept: 'json' },
    });
  });

  it.each(['not a url', 'https://reports.example/42', 'https://pub@reports.example/', 'ftp://pub@x/1'])(
    'refuses the DSN %s',
    (dsn) => expect(parseDsn(dsn)).toBeNull(),
  );
});
