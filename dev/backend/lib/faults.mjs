// @ts-check
// Scripted faults of the control route: the next matching requests are
// delayed, dropped, answered with a given status and body, cut short, or
// carried out with their answer lost.

/** mulberry32: a small deterministic generator of numbers in [0, 1). @param {number} seed */
function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * @typedef {{ id: number, method: string, path: string, status?: number, body?: unknown, headers?: Record<string, string>,
 *             delayMs?: number, drop: boolean, dropAnswer: boolean, dropAfterBytes?: number, remaining: number,
 *             probability?: number, random: (() => number) | null }} Fault
 */

export class Faults {
  constructor() {
    /** @type {Fault[]} */
    this.list = [];
    this.seq = 0;
  }

  clear() {
    this.list = [];
  }

  /** @param {any} f */
  add(f) {
    /** @type {Fault} */
    const fault = {
      id: ++this.seq, method: f.method ?? '*', path: f.path, status: f.status, body: f.body, headers: f.headers,
      delayMs: f.delayMs, drop: f.drop === true, dropAnswer: f.dropAnswer === true, dropAfterBytes: f.dropAfterBytes,
      remaining: f.count === undefined ? 1 : f.count, // 0 = every matching request
      probability: f.probability,
      random: typeof f.probability === 'number' ? seededRandom(f.seed ?? 1) : null,
    };
    this.list.push(fault);
    return fault;
  }

  /** The fault this request meets, if any (spending one of its count). @param {string} method @param {string} pathname */
  take(method, pathname) {
    const i = this.list.findIndex(
      (f) =>
        (f.method === '*' || f.method === method) &&
        (f.path.endsWith('*') ? pathname.startsWith(f.path.slice(0, -1)) : f.path === pathname) &&
        (f.random === null || f.random() < Number(f.probability)),
    );
    if (i < 0) return null;
    const f = this.list[i];
    if (f.remaining > 0) {
      f.remaining -= 1;
      if (f.remaining === 0) this.list.splice(i, 1);
    }
    return f;
  }
}
