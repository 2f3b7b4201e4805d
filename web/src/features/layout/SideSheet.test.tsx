// The narrow window's side sheet: the navigation (the current entry marked,
// a chosen one followed and the sheet closed), the theme row, and the user
// menu with each of its entries once, in their order.
import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, useLocation } from 'react-router';
import { ThemeProvider } from '../../app/theme';
import { AuthValueProvider, authStateFor } from '../session';
import { SideSheet } from './SideSheet';

// The user menu asks the backend for the user's roles: none here.
vi.mock('../../backend', async (original) => ({
  ...(await original<typeof import('../../backend')>()),
  listUserRoles: vi.fn(async () => []),
}));

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function renderSheet(path = '/projects/p1') {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <ThemeProvider>
        <AuthValueProvider value={authStateFor({ user: { id: 'u1', email: 'ada@example.com' } })}>
          <MemoryRouter initialEntries={[path]}>
            <SideSheet onWhatsNew={() => {}} />
            <Where />
          </MemoryRouter>
        </AuthValueProvider>
      </ThemeProvider>
    </QueryClientProvider>,
  );
  fireEvent.click(screen.getByRole('button', { name: 'Open menu' }));
  return screen.getByRole('dialog');
}

/** Opens a Radix menu trigger the way a pointer does. */
const openMenu = (trigger: HTMLElement) => {
  fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false, pointerType: 'mouse' });
  fireEvent.keyDown(trigger, { key: 'Enter' });
};

describe('the side sheet', () => {
  it('holds the navigation with the current entry marked, and follows a chosen one', async () => {
    const sheet = renderSheet();
    const projects = within(sheet).getByRole('link', { name: 'Projects' });
    expect(projects.className).toContain('bg-muted');
    expect(within(sheet).getByRole('link', { name: 'Reports' }).className).not.toContain('bg-muted');
    fireEvent.click(within(sheet).getByRole('link', { name: 'Reports' }));
    expect(screen.getByTestId('where').textContent).toBe('/reports');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('has the theme row, the current mode pressed', () => {
    const sheet = renderSheet();
    const row = within(sheet).getByRole('group', { name: 'Theme' });
    expect(within(row).getByRole('button', { name: 'Dark' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(within(row).getByRole('button', { name: 'Light' }));
    expect(within(row).getByRole('button', { name: 'Light' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('holds the user menu, whose support entries show once each in order', async () => {
    const sheet = renderSheet();
    openMenu(within(sheet).getByRole('button', { name: 'User menu' }));
    const support = await screen.findByRole('menuitem', { name: 'Support & Feedback' });
    openMenu(support);
    await screen.findByRole('menuitem', { name: 'Restart Tour' });
    const names = screen.getAllByRole('menuitem').map((item) => item.textContent);
    const supportEntries = [
      'Send feedback',
      'Request a feature',
      'Report a bug',
      'User Guide',
      'FAQ',
      "What's new",
      'Restart Tour',
    ];
    expect(names.filter((n) => supportEntries.includes(n ?? ''))).toEqual(supportEntries);
  });
});
