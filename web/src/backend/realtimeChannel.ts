// Shared realtime channels: one channel per topic for the whole page, since
// the client hands back the existing channel for a topic and refuses a new
// change binding on a channel already joining or joined. A channel lives from
// its first listener until a short grace after its last one left, which
// absorbs mount/unmount churn (the server acknowledges a removal only later,
// so an immediate re-create would get the dying channel back).
import type { RealtimeChannel, RealtimePostgresChangesPayload, SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';

export const TEARDOWN_GRACE_MS = 500;

export interface PostgresChangesFilter {
  event: '*' | 'INSERT' | 'UPDATE' | 'DELETE';
  schema: string;
  table: string;
  /** The feed's row filter, such as "project_id=eq.{id}". */
  filter?: string;
}

export type ChangePayload = RealtimePostgresChangesPayload<Record<string, unknown>>;
export type ChangeListener = (payload: ChangePayload) => void;

type ChannelHost = Pick<SupabaseClient, 'channel' | 'removeChannel'>;

interface SharedChannel {
  channel: RealtimeChannel;
  host: ChannelHost;
  listeners: Set<ChangeListener>;
  teardown: ReturnType<typeof setTimeout> | undefined;
}

const channels = new Map<string, SharedChannel>();

export function subscribeToPostgresChanges(
  topic: string,
  filter: PostgresChangesFilter,
  listener: ChangeListener,
  host: ChannelHost = supabase,
): () => void {
  let entry = channels.get(topic);
  if (entry?.teardown !== undefined) {
    clearTimeout(entry.teardown);
    entry.teardown = undefined;
  }
  if (!entry) {
    const listeners = new Set<ChangeListener>();
    const channel = host.channel(topic);
    channel.on(
      'postgres_changes',
      { ...filter } as { event: '*'; schema: string; table: string; filter?: string },
      (payload: ChangePayload) => {
        // A copy: a listener may unsubscribe while being notified.
        for (const notify of [...listeners]) notify(payload);
      },
    );
    channel.subscribe();
    entry = { channel, host, listeners, teardown: undefined };
    channels.set(topic, entry);
  }
  const shared = entry;
  shared.listeners.add(listener);
  let subscribed = true;
  return () => {
    if (!subscribed) return;
    subscribed = false;
    shared.listeners.delete(listener);
    if (shared.listeners.size > 0) return;
    shared.teardown = setTimeout(() => {
      shared.teardown = undefined;
      if (shared.listeners.size > 0) return;
      if (channels.get(topic) === shared) channels.delete(topic);
      void shared.host.removeChannel(shared.channel);
    }, TEARDOWN_GRACE_MS);
  };
}

/** Tests: drops every channel at once, without the grace window. */
export function resetRealtimeChannelsForTests(): void {
  for (const entry of channels.values()) {
    if (entry.teardown !== undefined) clearTimeout(entry.teardown);
    void entry.host.removeChannel(entry.channel);
  }
  channels.clear();
}
