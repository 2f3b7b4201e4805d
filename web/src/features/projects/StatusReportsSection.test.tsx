// Generating a status report: the saved-to-history notice with the type
// label, the warning when history could not keep it, and a desktop save of
// the report whose failure is told as a failure.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { toast } from 'sonner';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { REPORT_NOT_SAVED, REPORT_SAVED, StatusReportsSection } from './StatusReportsSection';

const answer = vi.hoisted(() => ({ historySaved: true }));
const save = vi.hoisted(() => vi.fn<(name: string, bytes: readonly number[]) => Promise<string>>());
vi.mock('../../backend', async (original) => {
  const actual = await original<typeof import('../../backend')>();
  return {
    ...actual,
    listStatusReports: () => Promise.resolve([]),
    generateStatusReport: () =>
      Promise.resolve(
        actual.decodeStatusReport({ projectName: 'Acme', reportType: 'custom', reportTypeLabel: 'Custom', ...answer }),
      ),
  };
});
vi.mock('../../bridge', async (original) => ({
  ...(await original<typeof import('../../bridge')>()),
  hasDesktopShell: () => true,
  saveDownload: (name: string, bytes: readonly number[]) => save(name, bytes),
}));
vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn(), warning: vi.fn() } }));

const renderSection = () =>
  render(
    <QueryClientProvider client={new QueryClient()}>
      <StatusReportsSection projectId="p" />
    </QueryClientProvider>,
  );

beforeEach(() => vi.clearAllMocks());

describe('status reports', () => {
  it('says the report was generated and saved to history', async () => {
    answer.historySaved = true;
    renderSection();
    fireEvent.click(screen.getByText('Generate status report'));
    await waitFor(() =>
      expect(toast.success).toHaveBeenCalledWith('Custom Report Generated', { description: REPORT_SAVED }),
    );
    expect(screen.getByText(/CUSTOM PROJECT STATUS REPORT/)).toBeTruthy();
  });

  it('warns when the report could not be kept in history, and a refused save is a failure', async () => {
    answer.historySaved = false;
    renderSection();
    fireEvent.click(screen.getByText('Generate status report'));
    await waitFor(() => expect(toast.warning).toHaveBeenCalledWith(REPORT_NOT_SAVED));
    expect(toast.success).not.toHaveBeenCalled();
    save.mockRejectedValueOnce('Disk full');
    fireEvent.click(screen.getByText('Text'));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Export failed', { description: 'Disk full' }));
    expect(save.mock.calls[0]?.[0]).toMatch(/^Custom_Report_Acme_\d{4}-\d{2}-\d{2}\.txt$/);
    expect(toast.success).not.toHaveBeenCalled();
  });
});
