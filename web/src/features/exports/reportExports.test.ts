import { describe, expect, it, vi } from 'vitest';
import { auditDocument, projectHealthDocument } from '../reports';
import { reportExporter, reportFileName, exportReport } from './reportExports';
import { tablesCsv, tablesText } from './tables';

const health = projectHealthDocument({
  projects: [
    {
      projectId: 'p',
      projectName: '=Acme',
      score: 80,
      status: 'healthy',
      completionRate: 100,
      overdue: 0,
      openRisks: 2,
      criticalRisks: 2,
      highRisks: 0,
      avgClosureDays: null,
    },
  ],
  averageScore: 80,
  counts: { healthy: 1, at_risk: 0, critical: 0 },
} as never);

describe('report exports', () => {
  it('offers PDF only for the audit report', () => {
    expect(reportExporter.formats('audit-governance')).toEqual(['clipboard', 'csv', 'word', 'pdf']);
    expect(reportExporter.formats('owner-productivity')).toEqual(['clipboard', 'csv', 'word']);
  });

  it('writes each table after its heading, every cell through the shared CSV encoder', () => {
    expect(tablesCsv(health.tables).split('\n').slice(0, 4)).toEqual([
      '"Project Health"',
      '"Project","Health","Status","Completion","Overdue","Open Risks"',
      `"'=Acme","80","healthy","100%","0","2"`,
      '',
    ]);
    expect(tablesCsv([health.tables[0]!]).split('\n')[0]).toBe(
      '"Project","Health","Status","Completion","Overdue","Open Risks"',
    );
  });

  it('copies two-column tables as label lines and wider ones as blocks', () => {
    const text = tablesText({ title: 'Project Health Report', summary: [], tables: health.tables }, 'footer');
    expect(text).toContain('Project: =Acme\nHealth: 80\nStatus: healthy');
    expect(text).toContain('Total Projects: 1\nAverage Health Score: 80');
  });

  it.each([
    ['project-health', 'csv', 'project-health-2026-03-05.csv'],
    ['owner-productivity', 'docx', 'owner-productivity-2026-03-05_23-30.docx'],
  ] as const)('names a %s file %s', (_kind, ext, name) =>
    expect(
      reportFileName(
        _kind === 'project-health'
          ? health
          : { ...health, kind: 'owner-productivity', source: { kind: 'owner-productivity', rows: [] } },
        ext,
        new Date(2026, 2, 5, 23, 30),
      ),
    ).toBe(name),
  );

  it('names the audit file after the project and saves through the download path', async () => {
    const audit = auditDocument(
      {
        meetings: [],
        decisions: [],
        actionItems: [],
        risks: [],
        changes: [],
        summary: {
          meetings: 0,
          decisions: 0,
          actionItems: 0,
          completed: 0,
          overdue: 0,
          avgDaysToClose: null,
          risks: 0,
          resolved: 0,
          highOrCritical: 0,
          changes: 0,
        },
      } as never,
      [],
      'Acme  Launch Q3',
      'All time',
    );
    expect(reportFileName(audit, 'pdf', new Date(2026, 2, 5))).toBe('audit-governance-acme-launch-q3-2026-03-05.pdf');
    const save = vi.fn().mockResolvedValue('/d/audit.csv');
    await expect(exportReport(audit, 'csv', { isDesktop: () => true, save })).resolves.toBe('/d/audit.csv');
    save.mockRejectedValueOnce(new Error(''));
    await expect(exportReport(audit, 'csv', { isDesktop: () => true, save })).rejects.toThrow(
      'Could not save the file to your Downloads folder.',
    );
  });
});
