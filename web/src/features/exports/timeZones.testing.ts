// Runs date-sensitive suites once per time zone, on both sides of UTC, so a
// calendar date read as UTC midnight shows up as the wrong day in one of them.
import { afterAll, beforeAll, describe, expect } from 'vitest';

export const TEST_TIME_ZONES = ['Pacific/Auckland', 'America/Los_Angeles'] as const;

export function describeInTimeZones(name: string, body: (zone: string) => void) {
  describe.each(TEST_TIME_ZONES)(`${name} (TZ=%s)`, (zone) => {
    let previous: string | undefined;
    beforeAll(() => {
      previous = process.env.TZ;
      process.env.TZ = zone;
      // Node re-reads TZ on assignment: Auckland is ahead of UTC, Los Angeles behind.
      const offset = new Date(2026, 0, 15).getTimezoneOffset();
      expect(zone === 'Pacific/Auckland' ? offset < 0 : offset > 0).toBe(true);
    });
    afterAll(() => {
      if (previous === undefined) delete process.env.TZ;
      else process.env.TZ = previous;
    });
    body(zone);
  });
}
