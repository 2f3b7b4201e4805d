// Rows this computer wrote itself in the last few seconds (the page's own
// inserts and edits, the core's upload status updates), so a change feed
// event about them is not announced as made "on another device".
export const LOCAL_WRITE_WINDOW_MS = 5000;

export type SyncedTable = 'meetings' | 'projects';

export class LocalWrites {
  private readonly written = new Map<string, number>();

  constructor(private readonly clock: () => number = Date.now) {}

  note(table: SyncedTable, rowId: string): void {
    const now = this.clock();
    for (const [key, at] of this.written) if (now - at > LOCAL_WRITE_WINDOW_MS) this.written.delete(key);
    this.written.set(`${table}:${rowId}`, now);
  }

  wasWrittenHere(table: SyncedTable, rowId: string | undefined, now: number = this.clock()): boolean {
    if (rowId === undefined) return false;
    const at = this.written.get(`${table}:${rowId}`);
    return at !== undefined && now - at <= LOCAL_WRITE_WINDOW_MS;
  }
}

/** The page's one record. */
export const localWrites = new LocalWrites();
