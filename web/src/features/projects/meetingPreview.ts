// What the meeting preview counts: the register items that came out of one
// meeting.
export interface ItemCounts {
  decisions: number;
  actionItems: number;
  risks: number;
}

type WithMeeting = { meeting_id: string };

export function itemCountsFor(
  registers: { decisions: readonly WithMeeting[]; actionItems: readonly WithMeeting[]; risks: readonly WithMeeting[] },
  meetingId: string,
): ItemCounts {
  const count = (rows: readonly WithMeeting[]) => rows.filter((r) => r.meeting_id === meetingId).length;
  return {
    decisions: count(registers.decisions),
    actionItems: count(registers.actionItems),
    risks: count(registers.risks),
  };
}
