// The meetings list: in a wide window a row selects the meeting into the
// preview (its minutes' summary, reviewed state and item counts); in a narrow
// one it opens the meeting page.
import { fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { MeetingRow } from '../../backend';
import { MeetingsTab } from './MeetingsTab';

vi.mock('../../backend', async (original) => ({
  ...(await original<typeof import('../../backend')>()),
  getMinutes: (id: string) =>
    Promise.resolve(id === 'm1' ? { id: 'mom', meeting_id: 'm1', summary: 'Budget holds.', is_reviewed: true } : null),
}));

const meeting = (id: string, title: string) =>
  ({
    id,
    title,
    project_id: 'p',
    meeting_date: '2026-03-01',
    meeting_type: 'other',
    source: 'audio',
    status: 'review',
  }) as unknown as MeetingRow;

function renderTab(wide: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: wide && query.includes('768'),
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  }));
  render(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter initialEntries={['/projects/p']}>
        <Routes>
          <Route
            path="/projects/p"
            element={
              <MeetingsTab
                projectId="p"
                meetings={[meeting('m1', 'Budget'), meeting('m2', 'Kick-off')]}
                selectedId={null}
                onAdd={() => undefined}
                onDelete={() => undefined}
                countsFor={(id) => ({ decisions: id === 'm1' ? 2 : 0, actionItems: 1, risks: 0 })}
              />
            }
          />
          <Route path="/projects/p/meetings/:id" element={<p>meeting page</p>} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

afterEach(() => vi.unstubAllGlobals());

describe('meetings list', () => {
  it('previews the picked meeting beside the list in a wide window', async () => {
    renderTab(true);
    expect(screen.getByText('Pick a meeting')).toBeTruthy();
    fireEvent.click(screen.getAllByTestId('meeting-row')[0]!);
    expect(await screen.findByText('Budget holds.')).toBeTruthy();
    expect(screen.getByText('Reviewed')).toBeTruthy();
    expect(screen.getByText('2 decisions')).toBeTruthy();
    fireEvent.click(screen.getAllByTestId('meeting-row')[1]!);
    expect(await screen.findByText('No minutes yet')).toBeTruthy();
  });

  it('opens the meeting page from a row in a narrow window', () => {
    renderTab(false);
    fireEvent.click(screen.getAllByTestId('meeting-row')[1]!);
    expect(screen.getByText('meeting page')).toBeTruthy();
  });
});
