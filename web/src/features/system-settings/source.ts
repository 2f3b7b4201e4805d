// Reads the backend table `system_settings` over its REST route with the
// publishable key. A small typed stand-in: the page's backend module replaces
// these two functions when it lands.
import { array, object, string, json, type Decoder } from '../../bridge/decode';
import { buildSettings } from '../../lib/buildSettings';

export interface SystemSettingRow {
  key: string;
  value: unknown;
  category: string | null;
}

const rowDecoder: Decoder<SystemSettingRow> = (v) => {
  const row = object({ key: string, value: json })(v);
  const category = (v as { category?: unknown }).category;
  return { ...row, category: typeof category === 'string' ? category : null };
};

function tableUrl(query: string): string {
  return `${buildSettings.backendUrl}/rest/v1/system_settings?${query}`;
}

async function getJson(url: string, signal?: AbortSignal): Promise<unknown> {
  const response = await fetch(url, {
    headers: { apikey: buildSettings.publishableKey, Accept: 'application/json' },
    ...(signal ? { signal } : {}),
  });
  if (!response.ok) throw new Error(`system_settings answered ${response.status}`);
  return response.json();
}

/** Every row, ordered by category (then key). */
export async function fetchSystemSettings(signal?: AbortSignal): Promise<SystemSettingRow[]> {
  const rows = array(rowDecoder)(await getJson(tableUrl('select=key,value&order=category'), signal));
  return rows.sort((a, b) => (a.category ?? '').localeCompare(b.category ?? '') || a.key.localeCompare(b.key));
}

/** Reads one row's key: the connectivity probe. Throws when the backend does not answer. */
export async function probeSystemSettings(signal: AbortSignal): Promise<void> {
  await getJson(tableUrl('select=key&limit=1'), signal);
}
