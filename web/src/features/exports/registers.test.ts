import { expect, it } from 'vitest';
import { actionItemsRegisterCsv, decisionsRegisterCsv, registerFileName, risksRegisterCsv } from './registers';
import { describeInTimeZones } from './timeZones.testing';

describeInTimeZones('registers', () => {
  it('writes the action-items register in order of creation with calendar due dates', () => {
    expect(
      actionItemsRegisterCsv([
        {
          task: '=cmd',
          owner: null,
          due_date: '2026-01-01',
          status: 'in_progress',
          meetingTitle: 'Kick-off',
          created_at: '2026-02-02T10:00:00Z',
          is_reviewed: true,
        },
        { task: 'First', owner: 'Ana', due_date: null, status: 'weird', created_at: '2026-01-15T10:00:00Z' },
      ]),
    ).toBe(
      [
        '"#","Task","Owner","Due Date","Status","Source Meeting","Created Date","Reviewed"',
        '"1","First","Ana","None","weird","","2026-01-15","No"',
        `"2","'=cmd","Unassigned","2026-01-01","In Progress","Kick-off","2026-02-02","Yes"`,
      ].join('\n'),
    );
  });

  it('writes the decisions and risks registers with their labels', () => {
    expect(
      decisionsRegisterCsv([{ text: 'Go', decision_date: '2026-12-31', impacted_area: null, owner: 'Ben' }]).split(
        '\n',
      )[1],
    ).toBe('"1","2026-12-31","Go","Ben","","Not specified","","No"');
    expect(risksRegisterCsv([{ description: 'Late', severity: 'high' }]).split('\n')).toEqual([
      '"#","Description","Severity","Probability","Status","Owner","Mitigation","Source Meeting"',
      '"1","Late","High","Unknown","Unknown","","",""',
    ]);
  });

  it.each([
    ['action-items', 'csv', 'Acme_Q3_Action_Items_Register_2026-03-05.csv'],
    ['decisions', 'docx', 'Acme_Q3_decisions_register_2026-03-05.docx'],
    ['risks', 'csv', 'Acme_Q3_Risks_Register_2026-03-05.csv'],
    ['risks', 'docx', 'Acme_Q3_Risk_Register_2026-03-05.docx'],
  ] as const)('%s as %s → %s', (kind, ext, name) =>
    expect(registerFileName('Acme Q3', kind, ext, new Date(2026, 2, 5, 23, 30))).toBe(name),
  );
});
