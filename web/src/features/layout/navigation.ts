// The header's navigation entries, shared by the wide header and the narrow
// window's side sheet.
export const NAV = [
  { to: '/projects', label: 'Projects' },
  { to: '/reports', label: 'Reports' },
] as const;

/** An entry is highlighted when the path starts with its own. */
export const isCurrentNav = (pathname: string, to: string) => pathname.startsWith(to);

export const navLinkClass = (current: boolean) =>
  `rounded-md px-3 py-1 text-sm ${current ? 'bg-muted font-medium' : ''}`;
