// Reading a setting's value: stored texts may carry one extra pair of double
// quotes; "true"/"false" are booleans; a numeric text is a number only where
// the caller expects a number.
import type { SystemSettingRow } from './source';

export function coerceSetting<T>(value: unknown, fallback: T): unknown {
  if (typeof value !== 'string') return value;
  let text = value;
  if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) text = text.slice(1, -1);
  if (text === 'true') return true;
  if (text === 'false') return false;
  if (typeof fallback === 'number' && text.trim() !== '' && Number.isFinite(Number(text))) return Number(text);
  return text;
}

export function getSettingFrom<T>(rows: readonly SystemSettingRow[] | undefined, key: string, fallback: T): unknown {
  const row = rows?.find((r) => r.key === key);
  return row === undefined ? fallback : coerceSetting(row.value, fallback);
}
