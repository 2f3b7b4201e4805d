// The frame of every signed-in screen: skip link, verification banner, the
// header (product tile, navigation, theme, user menu; in a narrow window a
// side sheet instead), the main area with a slot for the upload-queue banner,
// the first-run tour on the projects page, the screen itself, and "What's New".
import type { ReactNode } from 'react';
import { NavLink, Outlet, useLocation } from 'react-router';
import { useRealtimeSync } from '../../backend';
import { useAuth } from '../session';
import { GuidedTour } from '../tour';
import { isCurrentNav, NAV, navLinkClass } from './navigation';
import { NotDurableBanner } from './NotDurableBanner';
import { SideSheet } from './SideSheet';
import { ThemeMenu } from './ThemeMenu';
import { useWhatsNew } from './useWhatsNew';
import { UserMenu } from './UserMenu';
import { VerificationBanner } from './VerificationBanner';
import { WhatsNewModal } from './WhatsNewModal';

export function AppLayout({ children, aboveContent }: { children?: ReactNode; aboveContent?: ReactNode }) {
  const { user } = useAuth();
  const { pathname } = useLocation();
  const whatsNew = useWhatsNew();
  // The project list follows changes made on other devices on every signed-in screen.
  useRealtimeSync('projects');
  return (
    <div className="flex min-h-screen flex-col" data-layout="app">
      <a href="#main-content" className="sr-only focus:not-sr-only">
        Skip to main content
      </a>
      <VerificationBanner createdAt={user?.createdAt ?? null} />
      <NotDurableBanner />
      <header className="sticky top-0 z-30 flex items-center gap-4 border-b border-border bg-background px-4 py-2">
        <NavLink to="/projects" aria-label="Quorvel - Go to projects" className="text-lg font-bold">
          Quorvel
        </NavLink>
        <nav className="hidden gap-2 md:flex" aria-label="Main">
          {NAV.map((n) => (
            <NavLink key={n.to} to={n.to} className={navLinkClass(isCurrentNav(pathname, n.to))}>
              {n.label}
            </NavLink>
          ))}
        </nav>
        <div className="ml-auto hidden items-center gap-2 md:flex">
          <ThemeMenu />
          <UserMenu onWhatsNew={whatsNew.showAllAnnouncements} />
        </div>
        <div className="ml-auto md:hidden">
          <SideSheet onWhatsNew={whatsNew.showAllAnnouncements} />
        </div>
      </header>
      <main id="main-content" className="flex-1">
        {aboveContent}
        {pathname === '/projects' && <GuidedTour userId={user?.id ?? null} />}
        {children ?? <Outlet />}
      </main>
      <WhatsNewModal
        open={whatsNew.showModal}
        onOpenChange={whatsNew.setShowModal}
        announcements={whatsNew.announcements}
        isLoading={whatsNew.isLoading}
        onGotIt={() => void whatsNew.handleDismiss()}
      />
    </div>
  );
}
