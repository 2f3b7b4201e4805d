// Translated and refined copies of the minutes' summary: their tab labels and
// whether the original changed after the copy was made.
import type { VariantRow } from '../../backend';

export const TARGET_LANGUAGES = [
  ['auto', 'Original (Auto)'], ['en', 'English'], ['es', 'Spanish'], ['fr', 'French'], ['de', 'German'],
  ['it', 'Italian'], ['pt', 'Portuguese'], ['nl', 'Dutch'], ['ru', 'Russian'], ['zh', 'Chinese'],
  ['ja', 'Japanese'], ['ko', 'Korean'], ['ar', 'Arabic'], ['hi', 'Hindi'], ['bn', 'Bengali'],
  ['pa', 'Punjabi'], ['te', 'Telugu'], ['ta', 'Tamil'], ['mr', 'Marathi'], ['gu', 'Gujarati'],
  ['kn', 'Kannada'], ['ml', 'Malayalam'], ['th', 'Thai'], ['vi', 'Vietnamese'], ['tr', 'Turkish'],
  ['pl', 'Polish'], ['uk', 'Ukrainian'], ['cs', 'Czech'], ['sv', 'Swedish'], ['da', 'Danish'],
  ['fi', 'Finnish'], ['no', 'Norwegian'], ['he', 'Hebrew'],
] as const; // prettier-ignore

export const REFINE_TONES = ['neutral', 'professional', 'casual', 'friendly', 'formal'] as const;

export function languageName(code: string): string {
  return TARGET_LANGUAGES.find(([c]) => c === code)?.[1] ?? code.toUpperCase();
}

const isTranslation = (v: Pick<VariantRow, 'variant_type'>) => v.variant_type === 'translated';

/** Tab label per copy id: ordered by creation time then id; repeats get " (2)", " (3)", … */
export function variantTabLabels(
  variants: readonly Pick<VariantRow, 'id' | 'variant_type' | 'target_language' | 'source_language' | 'created_at'>[],
): Map<string, string> {
  const ordered = [...variants].sort((a, b) => a.created_at.localeCompare(b.created_at) || a.id.localeCompare(b.id));
  const seen = new Map<string, number>();
  const labels = new Map<string, string>();
  for (const v of ordered) {
    let base: string;
    if (isTranslation(v)) base = v.target_language ? languageName(v.target_language) : 'Translated';
    else {
      const language = v.target_language ?? v.source_language;
      base = language && language !== 'en' && language !== 'auto' ? `Refined · ${languageName(language)}` : 'Refined';
    }
    const n = (seen.get(base) ?? 0) + 1;
    seen.set(base, n);
    labels.set(v.id, n === 1 ? base : `${base} (${n})`);
  }
  return labels;
}

/** Lower-case hex SHA-256 of the text's UTF-8 bytes. */
export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

/** The notice for a copy made from an older original, or null (never for a copy without a recorded hash). */
export async function staleVariantNotice(
  variant: Pick<VariantRow, 'variant_type' | 'source_hash'>,
  currentSource: string,
): Promise<string | null> {
  if (!variant.source_hash) return null;
  if (variant.source_hash.toLowerCase() === (await sha256Hex(currentSource))) return null;
  const what = isTranslation(variant) ? 'translation' : 'refined version';
  return `The original was edited after this ${what} was made, so it may not match. Apply Output Options again for an up-to-date copy.`;
}
