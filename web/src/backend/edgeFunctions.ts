// Calls of the backend's edge functions through the shared client (so they
// carry the publishable key and the user's access token). A failure surfaces
// the server's own `error` or `message` text with the HTTP status, never the
// library's generic "non-2xx" text. No timeout and no retry: callers decide.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';

export class EdgeFunctionError extends Error {
  /** Absent when the request never completed (network, CORS, name resolution). */
  readonly status: number | undefined;

  constructor(message: string, status?: number) {
    super(message);
    this.name = 'EdgeFunctionError';
    this.status = status;
  }
}

type JsonObject = Record<string, unknown>;

const isJsonObject = (v: unknown): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);

function parseObject(text: string): JsonObject | null {
  try {
    const value: unknown = JSON.parse(text);
    return isJsonObject(value) ? value : null;
  } catch {
    return null;
  }
}

async function readResponseObject(response: Response): Promise<JsonObject | null> {
  try {
    return parseObject(await response.clone().text());
  } catch {
    return null;
  }
}

function serverText(body: JsonObject | null): string | undefined {
  for (const key of ['error', 'message'] as const) {
    const value = body?.[key];
    if (typeof value === 'string' && value.trim()) return value;
  }
  return undefined;
}

export function abortError(): Error {
  const error = new Error('The operation was aborted.');
  error.name = 'AbortError';
  return error;
}

export async function invokeEdgeFunction<T = unknown>(
  name: string,
  body: JsonObject,
  signal?: AbortSignal,
  client: Pick<SupabaseClient, 'functions'> = supabase,
): Promise<T> {
  const result = await client.functions.invoke<T>(name, { body, ...(signal ? { signal } : {}) });
  if (!result.error) return result.data as T;
  if (signal?.aborted) throw abortError();
  const error = result.error as { message?: unknown; context?: unknown };
  const response =
    result.response ??
    (typeof Response !== 'undefined' && error.context instanceof Response ? error.context : undefined);
  let message = typeof error.message === 'string' ? error.message : 'The request failed.';
  if (response) message = serverText(await readResponseObject(response)) ?? message;
  throw new EdgeFunctionError(message, response?.status);
}

/** The JSON object of a failed function call, or null. */
export async function readInvokeErrorBody(error: unknown): Promise<JsonObject | null> {
  if (!isJsonObject(error) && !(error instanceof Error)) return null;
  const { context, message } = error as { context?: unknown; message?: unknown };
  if (typeof Response !== 'undefined' && context instanceof Response) return readResponseObject(context);
  if (typeof context === 'string') return parseObject(context);
  if (isJsonObject(context) && 'error' in context) return context;
  if (typeof message === 'string' && message.startsWith('{')) return parseObject(message);
  return null;
}

/** An Error carrying the server's own `error` text when the failed call's body has one, else the error. */
export async function invokeErrorWithServerMessage(error: unknown): Promise<unknown> {
  const text = (await readInvokeErrorBody(error))?.error;
  return typeof text === 'string' && text.trim() ? new Error(text) : error;
}

/** The function asked the caller to try later: `rateLimited: true`, or a 429 answer. */
export function isRateLimitedInvoke(data: unknown, error: unknown): boolean {
  if (isJsonObject(data) && data.rateLimited === true) return true;
  const { context, status } = (isJsonObject(error) || error instanceof Error ? error : {}) as {
    context?: unknown;
    status?: unknown;
  };
  if (status === 429) return true;
  return typeof Response !== 'undefined' && context instanceof Response && context.status === 429;
}
