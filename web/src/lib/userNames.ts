// The initials and the display name of a user, from the full name and the
// e-mail address.
export function initialsOf(fullName: string | null | undefined, email: string | null | undefined): string {
  const words = (fullName ?? '').trim().split(/\s+/).filter(Boolean);
  if (words.length > 0) return words.map((w) => Array.from(w)[0]?.toUpperCase() ?? '').join('');
  const first = Array.from((email ?? '').trim())[0];
  return first ? first.toUpperCase() : 'U';
}

export function displayNameOf(fullName: string | null | undefined, email: string | null | undefined): string {
  const name = (fullName ?? '').trim();
  if (name) return name;
  const local = (email ?? '').split('@')[0]?.trim();
  return local || 'User';
}
