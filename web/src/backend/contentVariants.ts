// Translated and refined copies (`content_variants`) of a transcript or of the
// minutes' summary: made by the two copy functions, switched active through
// the two procedures, edited and deleted as rows.
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { invokeEdgeFunction } from './edgeFunctions';
import { decodeVariant, type VariantRow } from './rows/minutes';

export type VariantParentType = 'transcript' | 'mom_summary';
type Client = Pick<SupabaseClient, 'from' | 'rpc' | 'functions'>;

export async function translateContent(
  parent: { type: VariantParentType; id: string },
  targetLanguage: string,
  sourceLanguage: string,
  client: Client = supabase,
): Promise<VariantRow> {
  const row = await invokeEdgeFunction(
    'translate-content',
    {
      parent_type: parent.type,
      parent_id: parent.id,
      target_language: targetLanguage,
      source_language: sourceLanguage,
    },
    undefined,
    client,
  );
  return decodeVariant(row);
}

/** Refines the given copy, or the parent's own text when no copy is named. */
export async function refineContent(
  parent: { type: VariantParentType; id: string },
  tone: string,
  variantId: string | null,
  client: Client = supabase,
): Promise<VariantRow> {
  const row = await invokeEdgeFunction(
    'humanize-content',
    { ...(variantId ? { variant_id: variantId } : {}), parent_type: parent.type, parent_id: parent.id, tone },
    undefined,
    client,
  );
  return decodeVariant(row);
}

/** Whether the table holds a copy of this kind of the parent that is still being made. */
export async function hasPendingVariant(
  parent: { type: VariantParentType; id: string },
  variantType: 'translated' | 'refined',
  client: Client = supabase,
): Promise<boolean> {
  const { data, error } = await client
    .from('content_variants')
    .select('id')
    .eq('parent_type', parent.type)
    .eq('parent_id', parent.id)
    .eq('variant_type', variantType)
    .eq('processing_state', 'pending')
    .limit(1);
  if (error) throw error;
  return Array.isArray(data) && data.length > 0;
}

export async function setActiveVariant(variantId: string, userId: string, client: Client = supabase): Promise<void> {
  const { error } = await client.rpc('set_active_content_variant', { p_variant_id: variantId, p_user_id: userId });
  if (error) throw error;
}

export async function deactivateVariant(variantId: string, userId: string, client: Client = supabase): Promise<void> {
  const { error } = await client.rpc('deactivate_content_variant', { p_variant_id: variantId, p_user_id: userId });
  if (error) throw error;
}

export async function updateVariantContent(variantId: string, content: string, client: Client = supabase) {
  const { error } = await client
    .from('content_variants')
    .update({ content, updated_at: new Date().toISOString() })
    .eq('id', variantId);
  if (error) throw error;
}

export async function deleteVariant(variantId: string, client: Client = supabase): Promise<void> {
  const { error } = await client.from('content_variants').delete().eq('id', variantId);
  if (error) throw error;
}
