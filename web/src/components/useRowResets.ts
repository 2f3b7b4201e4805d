// Rows whose fields are uncontrolled (saved when a field is left) keep what
// was typed even when the save is called off. Giving such a row a new key
// remounts it with the stored values again.
import { useCallback, useState } from 'react';

export function useRowResets() {
  const [resets, setResets] = useState<Readonly<Record<string, number>>>({});
  const rowKey = useCallback((id: string) => `${id}:${resets[id] ?? 0}`, [resets]);
  const reset = useCallback(
    (ids: readonly string[]) =>
      setResets((current) => {
        const next = { ...current };
        for (const id of ids) next[id] = (next[id] ?? 0) + 1;
        return next;
      }),
    [],
  );
  return { rowKey, reset };
}
