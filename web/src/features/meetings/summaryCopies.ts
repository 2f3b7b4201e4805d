// Applying the output options to the minutes' summary: a translated copy, a
// refined copy (of the translation when both are asked for), made active; or
// back to the minutes themselves. One translation and one refine per parent
// at a time, on this page and in the table.
import type { VariantRow } from '../../backend';

export interface CopyParent {
  type: 'transcript' | 'mom_summary';
  id: string;
}

export interface CopyApi {
  translate: (parent: CopyParent, targetLanguage: string, sourceLanguage: string) => Promise<VariantRow>;
  refine: (parent: CopyParent, tone: string, variantId: string | null) => Promise<VariantRow>;
  hasPending: (parent: CopyParent, variantType: 'translated' | 'refined') => Promise<boolean>;
  setActive: (variantId: string) => Promise<void>;
  deactivate: (variantId: string) => Promise<void>;
}

export interface OutputOptions {
  /** A code of the target-language list; "auto" keeps the original language. */
  language: string;
  refine: boolean;
  tone: string;
}

/** A request turned away before anything was sent; its message is shown as it is. */
export class CopyRefused extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'CopyRefused';
  }
}

const REFUSALS = {
  translated: ['A translation is already in progress.', 'A translation is already in progress for this content.'],
  refined: ['A refine is already in progress.', 'A refine is already in progress for this content.'],
} as const;

export type ApplyOutcome = 'applied' | 'reverted';

export function createCopyRunner(api: CopyApi) {
  const running = new Set<string>();

  async function guarded<T>(kind: 'translated' | 'refined', parent: CopyParent, work: () => Promise<T>): Promise<T> {
    const key = `${kind}:${parent.type}:${parent.id}`;
    const [onPage, inTable] = REFUSALS[kind];
    if (running.has(key)) throw new CopyRefused(onPage);
    running.add(key);
    try {
      if (await api.hasPending(parent, kind)) throw new CopyRefused(inTable);
      return await work();
    } finally {
      running.delete(key);
    }
  }

  return {
    /** Makes the copy the options ask for and activates it; none asked for shows the original again. */
    async apply(parent: CopyParent, options: OutputOptions, activeVariantId: string | null): Promise<ApplyOutcome> {
      const translate = options.language !== 'auto';
      if (!translate && !options.refine) {
        if (activeVariantId) await api.deactivate(activeVariantId);
        return 'reverted';
      }
      let copy: VariantRow | null = null;
      if (translate) copy = await guarded('translated', parent, () => api.translate(parent, options.language, 'auto'));
      if (options.refine) {
        const from = copy?.id ?? null;
        copy = await guarded('refined', parent, () => api.refine(parent, options.tone || 'neutral', from));
      }
      if (copy) await api.setActive(copy.id);
      return 'applied';
    },
  };
}
