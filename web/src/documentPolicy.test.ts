// @vitest-environment node
// The document's own content-security policy (index.html) narrows the
// window's: every origin the page loads from must be admitted by both. The
// meeting page plays its recording and its audio recap from signed storage
// addresses of the backend, so media from the backend's origin is admitted.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const html = readFileSync(new URL('../index.html', import.meta.url), 'utf8');
const policy = /http-equiv="Content-Security-Policy"\s+content="([^"]*)"/.exec(html)?.[1] ?? '';
const sources = (directive: string) =>
  policy
    .split(';')
    .map((part) => part.trim().split(/\s+/))
    .find(([name]) => name === directive)
    ?.slice(1) ?? [];

describe("the document's policy", () => {
  it.each([
    ['connect-src', 'the REST, storage and function calls'],
    ['media-src', 'the recording and recap players (signed storage addresses)'],
  ])('%s admits the backend origin (%s)', (directive) => {
    expect(sources(directive)).toContain('%QUORVEL_BACKEND_ORIGIN%');
  });

  it('admits no media from anywhere else', () => {
    expect(sources('media-src').filter((s) => !["'self'", 'blob:', '%QUORVEL_BACKEND_ORIGIN%'].includes(s))).toEqual(
      [],
    );
  });
});
