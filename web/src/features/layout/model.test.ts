// @vitest-environment node
// The layout's decisions: banners, "What's New", names and wording.
import { describe, expect, it } from 'vitest';
import {
  categoryLabel,
  desktopWording,
  NEW_ACCOUNT_MS,
  shouldAutoOpenWhatsNew,
  unreadAnnouncements,
  verificationBanner,
} from './model';
import { displayNameOf, initialsOf } from '../../lib/userNames';

const NOW = Date.parse('2026-12-16T12:00:00Z');
const hoursAgo = (h: number) => new Date(NOW - h * 3_600_000).toISOString();

describe('e-mail verification banner', () => {
  it.each([
    { name: 'signed out', i: { signedIn: false }, want: 'none' },
    { name: 'verified', i: { verified: true }, want: 'none' },
    {
      name: 'created 23 hours ago: no dismissing',
      i: { createdAt: hoursAgo(23), dismissed: true },
      want: 'new-account',
    },
    { name: 'created 25 hours ago', i: { createdAt: hoursAgo(25) }, want: 'reminder' },
    { name: 'created 25 hours ago, dismissed', i: { createdAt: hoursAgo(25), dismissed: true }, want: 'none' },
    { name: 'unknown creation time', i: { createdAt: null }, want: 'reminder' },
  ])('$name → $want', ({ i, want }) =>
    expect(
      verificationBanner({
        signedIn: true,
        verified: false,
        createdAt: hoursAgo(48),
        dismissed: false,
        now: NOW,
        ...i,
      }),
    ).toBe(want),
  );

  it('counts exactly one day as no longer new', () => {
    const createdAt = new Date(NOW - NEW_ACCOUNT_MS).toISOString();
    expect(verificationBanner({ signedIn: true, verified: false, createdAt, dismissed: false, now: NOW })).toBe(
      'reminder',
    );
  });
});

describe("What's New", () => {
  const base = {
    loaded: true,
    alreadyDecided: false,
    lastShown: 'Tue Dec 15 2026',
    today: 'Wed Dec 16 2026',
    unreadCount: 2,
  };
  it.each([
    { name: 'unread, not shown today', i: {}, want: true },
    { name: 'shown today already (second sign-in of the day)', i: { lastShown: 'Wed Dec 16 2026' }, want: false },
    { name: 'nothing unread', i: { unreadCount: 0 }, want: false },
    { name: 'reads still loading', i: { loaded: false }, want: false },
    { name: 'already decided for this sign-in', i: { alreadyDecided: true }, want: false },
    { name: 'never shown', i: { lastShown: null }, want: true },
  ])('$name → $want', ({ i, want }) => expect(shouldAutoOpenWhatsNew({ ...base, ...i })).toBe(want));

  it('an announcement is unread without a view of it', () => {
    const list = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
    expect(unreadAnnouncements(list, [{ announcement_id: 'b' }]).map((a) => a.id)).toEqual(['a', 'c']);
  });

  it.each([
    { c: 'feature', want: 'Feature' },
    { c: null, want: 'Announcement' },
    { c: 'bugfix', want: 'Bugfix' },
  ])('category $c → $want', ({ c, want }) => expect(categoryLabel(c)).toBe(want));
});

describe('names and wording', () => {
  it.each([
    { name: 'Ann Marie Smith', email: 'x@y.z', initials: 'AMS', display: 'Ann Marie Smith' },
    { name: '', email: 'bob@example.com', initials: 'B', display: 'bob' },
    { name: null, email: null, initials: 'U', display: 'User' },
    { name: 'émile zola', email: null, initials: 'ÉZ', display: 'émile zola' },
  ])('$name / $email', ({ name, email, initials, display }) => {
    expect(initialsOf(name, email)).toBe(initials);
    expect(displayNameOf(name, email)).toBe(display);
  });

  it('names this computer where a text names another platform', () => {
    expect(desktopWording('Recordings stay on this Mac. Requires macOS 13.')).toBe(
      'Recordings stay on this computer. Requires this computer 13.',
    );
    expect(desktopWording('Machine learning')).toBe('Machine learning');
  });
});
