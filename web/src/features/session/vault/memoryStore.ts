// The session's store in the page's memory. At creation it adopts every
// local-storage copy of an auth token that an older build left there; the
// plain copy is dropped once the vault has taken the value, or refused it.
export type PlainStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem' | 'key' | 'length'>;

export interface MemoryStore {
  getItem: (key: string) => string | null;
  setItem: (key: string, value: string) => void;
  /** Also removes a legacy local-storage copy of the key. */
  removeItem: (key: string) => void;
  /** Writes only when the key holds nothing yet; answers whether it did. */
  seed: (key: string, value: string) => boolean;
  adoptedKeys: () => readonly string[];
  dropLegacyCopy: (key: string) => void;
}

function adopt(local: PlainStorage | null, into: Map<string, string>): string[] {
  const adopted: string[] = [];
  if (!local) return adopted;
  try {
    for (let i = 0; i < local.length; i++) {
      const key = local.key(i);
      if (!key || !key.includes('auth-token')) continue;
      const value = local.getItem(key);
      if (value) {
        into.set(key, value);
        adopted.push(key);
      }
    }
  } catch {
    return [];
  }
  return adopted;
}

export function createMemoryStore(local: PlainStorage | null): MemoryStore {
  const items = new Map<string, string>();
  const adopted = adopt(local, items);
  const dropLegacyCopy = (key: string) => {
    try {
      local?.removeItem(key);
    } catch {
      /* unreadable storage holds nothing we could drop */
    }
  };
  return {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => {
      items.delete(key);
      dropLegacyCopy(key);
    },
    seed: (key, value) => {
      if (items.has(key)) return false;
      items.set(key, value);
      return true;
    },
    adoptedKeys: () => adopted,
    dropLegacyCopy,
  };
}
