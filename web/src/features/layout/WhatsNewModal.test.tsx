// "What's New" as shown: announcement HTML from the backend is sanitised
// (scripts, handlers and script addresses removed, formatting kept), another
// platform's name reads as this computer, and the date is written out.
import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import type { AnnouncementRow } from '../../backend';
import { WhatsNewModal } from './WhatsNewModal';

const announcement = (content: string): AnnouncementRow => ({
  id: 'a1',
  title: 'Faster uploads on macOS',
  content,
  version: '1.2.0',
  category: 'improvement',
  published_at: '2026-03-05T12:00:00Z',
});

function show(content: string) {
  render(
    <WhatsNewModal
      open
      onOpenChange={() => {}}
      announcements={[announcement(content)]}
      isLoading={false}
      onGotIt={() => {}}
    />,
  );
  return screen.getByRole('dialog').querySelector('[data-announcement="a1"]') as HTMLElement;
}

describe("What's New content", () => {
  it.each([
    { name: 'a script element', html: '<p>Hi</p><script>window.__hit = 1</script>', gone: 'script' },
    { name: 'an event handler', html: '<img src="x.png" onerror="window.__hit = 1">', gone: '[onerror]' },
    { name: 'a script address', html: '<a href="javascript:window.__hit=1">open</a>', gone: 'a[href^="javascript"]' },
    { name: 'an inline frame', html: '<iframe src="https://example.com"></iframe>', gone: 'iframe' },
  ])('drops $name', ({ html, gone }) => {
    const article = show(html);
    expect(article.querySelector(gone)).toBeNull();
    expect((window as { __hit?: number }).__hit).toBeUndefined();
  });

  it('keeps formatting, names this computer, and writes the date out', () => {
    const article = show('<p>Uploads on <strong>this Mac</strong> resume.</p>');
    expect(article.querySelector('strong')?.textContent).toBe('this computer');
    expect(article.querySelector('h3')?.textContent).toBe('Faster uploads on this computer');
    expect(article.textContent).toContain('Improvement');
    expect(article.textContent).toContain('1.2.0');
    expect(article.querySelector('time')?.textContent).toBe('March 5, 2026');
  });
});
