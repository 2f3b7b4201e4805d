// Generating and deleting a project's stored documents (status reports,
// drafts): a busy flag while one is made, the list refreshed after each
// change, and failures told with the error's user text.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';

export function useDocumentActions(listKey: readonly unknown[]) {
  const client = useQueryClient();
  const [busy, setBusy] = useState(false);
  const refresh = () => client.invalidateQueries({ queryKey: listKey });

  const generate = async <T>(make: () => Promise<T>, made: (result: T) => void = () => undefined) => {
    setBusy(true);
    try {
      made(await make());
      await refresh();
    } catch (e) {
      toast.error(getUserMessage(e));
    } finally {
      setBusy(false);
    }
  };
  const remove = async (erase: () => Promise<void>, deletedText: string) => {
    try {
      await erase();
      toast.success(deletedText);
      await refresh();
    } catch (e) {
      toast.error(getUserMessage(e));
    }
  };
  return { busy, generate, remove };
}
