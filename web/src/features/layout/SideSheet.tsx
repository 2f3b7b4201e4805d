// The narrow window's menu: below 768 px the header has no room for its
// navigation, theme button and user menu, so an "Open menu" button opens a
// side sheet holding the same entries and a theme row.
import { useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { NavLink, useLocation } from 'react-router';
import { useTheme, type Theme } from '../../app/theme';
import { isCurrentNav, NAV, navLinkClass } from './navigation';
import { THEME_NAMES } from './ThemeMenu';
import { UserMenu } from './UserMenu';

export function SideSheet({ onWhatsNew }: { onWhatsNew: () => void }) {
  const [open, setOpen] = useState(false);
  const { pathname } = useLocation();
  const { theme, setTheme } = useTheme();
  return (
    <Dialog.Root open={open} onOpenChange={setOpen}>
      <Dialog.Trigger aria-label="Open menu" className="rounded-md px-2 py-1 text-lg hover:bg-muted md:hidden">
        ☰
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
        <Dialog.Content className="fixed inset-y-0 right-0 z-50 flex w-72 flex-col gap-4 bg-background p-4 shadow-lg">
          <Dialog.Title className="text-lg font-semibold">Quorvel</Dialog.Title>
          <Dialog.Description className="sr-only">Navigation and settings</Dialog.Description>
          <nav className="flex flex-col gap-1" aria-label="Main">
            {NAV.map((n) => (
              <NavLink
                key={n.to}
                to={n.to}
                className={navLinkClass(isCurrentNav(pathname, n.to))}
                onClick={() => setOpen(false)}
              >
                {n.label}
              </NavLink>
            ))}
          </nav>
          <div className="flex items-center gap-2 text-sm" role="group" aria-label="Theme">
            <span>Theme</span>
            {(Object.keys(THEME_NAMES) as Theme[]).map((t) => (
              <button
                key={t}
                type="button"
                aria-pressed={theme === t}
                className={`rounded-md px-2 py-1 ${theme === t ? 'bg-muted font-medium' : ''}`}
                onClick={() => setTheme(t)}
              >
                {THEME_NAMES[t]}
              </button>
            ))}
          </div>
          <div className="flex items-center gap-2 text-sm">
            <UserMenu onWhatsNew={onWhatsNew} />
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
