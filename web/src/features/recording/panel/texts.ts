// The panel's relative-time texts: when the last auto-save happened, and how
// long ago a recovery offer was saved.
export function autoSavedWhen(savedAt: Date, now: number): string {
  const seconds = Math.max(0, Math.floor((now - savedAt.getTime()) / 1000));
  if (seconds < 5) return 'just now';
  if (seconds < 60) return `${seconds}s ago`;
  return `${Math.floor(seconds / 60)}m ago`;
}

export function savedAgo(savedAt: Date, now: number): string {
  const seconds = Math.max(0, Math.floor((now - savedAt.getTime()) / 1000));
  const unit = (n: number, name: string) => `${n} ${name}${n === 1 ? '' : 's'} ago`;
  if (seconds < 60) return 'just now';
  if (seconds < 3600) return unit(Math.floor(seconds / 60), 'minute');
  if (seconds < 86400) return unit(Math.floor(seconds / 3600), 'hour');
  return unit(Math.floor(seconds / 86400), 'day');
}
