// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { idbError, withDb } from './db';

/** A factory whose every open throws the next of the given errors. */
const failingFactory = (errors: Error[]) =>
  ({
    open: () => {
      throw errors.shift() ?? new Error('unexpected open');
    },
  }) as unknown as IDBFactory;

const named = (name: string, message: string) => Object.assign(new Error(message), { name });

describe('storage access', () => {
  it('retries once on a new connection after 250 ms and raises the first failure', async () => {
    const waits: number[] = [];
    const run = withDb(
      failingFactory([named('QuotaExceededError', 'first'), named('UnknownError', 'second')]),
      async () => 'never',
      async (ms) => void waits.push(ms),
    );
    await expect(run).rejects.toThrow('Failed to open UploadQueue DB (QuotaExceededError)');
    expect(waits).toEqual([250]);
  });

  it.each([
    [{ name: 'TimeoutError', message: 'no response in 15000ms' }, 'Failed to put entry (TimeoutError)'],
    [{ message: 'nameless' }, 'Failed to put entry'],
    [null, 'Failed to put entry'],
  ])('idbError(%j)', (cause, message) => {
    const error = idbError('put entry', cause);
    expect(error.message).toBe(message);
    expect((error as Error & { cause?: unknown }).cause).toBe(cause);
  });
});
