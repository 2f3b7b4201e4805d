// The auth session's default store: memory only. The signed-in session is
// never written to the page's local storage (in the desktop shell that would
// leave it on disk in the clear); the session vault plugs its own store in.
import type { SupportedStorage } from '@supabase/supabase-js';

export function createMemoryStorage(): SupportedStorage & { readonly size: number } {
  const items = new Map<string, string>();
  return {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
    get size() {
      return items.size;
    },
  };
}
