// Tells the user how an export went, only once it finished: a copy, the saved
// file, or the failure's text (a failed save never looks saved).
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';

export async function runExport(copy: boolean, run: () => Promise<string | null>): Promise<void> {
  try {
    const path = await run();
    if (copy) toast.success('Copied!');
    else toast.success('Exported', path ? { description: path } : undefined);
  } catch (e) {
    toast.error(copy ? 'Failed to copy' : 'Export failed', {
      description: getUserMessage(e, e instanceof Error ? e.message : undefined),
    });
  }
}
