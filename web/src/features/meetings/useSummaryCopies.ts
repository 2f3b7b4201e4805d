// The summary's translated and refined copies on the meeting page: read with
// the minutes, made through the output options, switched, edited, deleted.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { toast } from 'sonner';
import {
  deactivateVariant,
  deleteVariant,
  getUserMessage,
  hasPendingVariant,
  listSummaryVariants,
  refineContent,
  setActiveVariant,
  translateContent,
  updateVariantContent,
  type VariantRow,
} from '../../backend';
import { CopyRefused, createCopyRunner, type OutputOptions } from './summaryCopies';
import { variantTabLabels } from './variants';

export function useSummaryCopies(minutesId: string | null, userId: string | null) {
  const [variants, setVariants] = useState<VariantRow[]>([]);
  const [applying, setApplying] = useState(0);
  const reload = useCallback(async () => {
    if (!minutesId) return setVariants([]);
    try {
      setVariants(await listSummaryVariants(minutesId));
    } catch {
      // Copies are an extra: without them the minutes themselves still show.
    }
  }, [minutesId]);
  useEffect(() => void reload(), [reload]);

  const runner = useMemo(
    () =>
      createCopyRunner({
        translate: (parent, target, source) => translateContent(parent, target, source),
        refine: (parent, tone, variantId) => refineContent(parent, tone, variantId),
        hasPending: (parent, kind) => hasPendingVariant(parent, kind),
        setActive: (id) => setActiveVariant(id, userId ?? ''),
        deactivate: (id) => deactivateVariant(id, userId ?? ''),
      }),
    [userId],
  );
  const active = variants.find((v) => v.is_active) ?? null;
  const labels = variantTabLabels(variants);

  const apply = async (options: OutputOptions) => {
    if (!minutesId) return;
    setApplying((n) => n + 1);
    try {
      const outcome = await runner.apply({ type: 'mom_summary', id: minutesId }, options, active?.id ?? null);
      toast.success(outcome === 'applied' ? 'Output options applied successfully' : 'Reverted to original content');
    } catch (e) {
      toast.error(e instanceof CopyRefused ? e.message : getUserMessage(e));
    } finally {
      setApplying((n) => n - 1);
      await reload();
    }
  };
  const select = async (variantId: string | null) => {
    try {
      if (variantId) await setActiveVariant(variantId, userId ?? '');
      else if (active) await deactivateVariant(active.id, userId ?? '');
    } catch (e) {
      toast.error(getUserMessage(e));
    }
    await reload();
  };
  const save = async (variantId: string, content: string): Promise<boolean> => {
    if (!content.trim()) return (toast.error('Content cannot be empty.'), false);
    try {
      await updateVariantContent(variantId, content);
      toast.success('Content saved successfully.');
      await reload();
      return true;
    } catch (e) {
      toast.error(getUserMessage(e));
      return false;
    }
  };
  const remove = async (variantId: string) => {
    try {
      await deleteVariant(variantId);
    } catch (e) {
      toast.error(getUserMessage(e));
    }
    await reload();
  };
  return { variants, labels, active, applying: applying > 0, apply, select, save, remove };
}
