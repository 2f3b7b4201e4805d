// "Product news & offers": the user's marketing choice, shown at once when
// changed and rolled back when the backend refuses it.
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { getProfile, getUserMessage, invokeEdgeFunction } from '../../backend';

export function MarketingSwitch({ userId }: { userId: string }) {
  const [optIn, setOptIn] = useState(false);
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    let active = true;
    getProfile(userId)
      .then((p) => active && setOptIn(p?.marketing_opt_in ?? false))
      .catch((error: unknown) => console.error('Failed to load marketing preference:', error));
    return () => {
      active = false;
    };
  }, [userId]);
  const change = async (next: boolean) => {
    const previous = optIn;
    setOptIn(next);
    setSaving(true);
    try {
      await invokeEdgeFunction('set-marketing-preference', { opt_in: next });
      toast.success(next ? 'Subscribed to product emails' : 'Unsubscribed from marketing emails');
    } catch (error) {
      setOptIn(previous);
      toast.error(getUserMessage(error));
    } finally {
      setSaving(false);
    }
  };
  return (
    <label className="flex items-start gap-2 text-sm">
      <input
        type="checkbox"
        role="switch"
        checked={optIn}
        disabled={saving}
        onChange={(e) => void change(e.target.checked)}
      />
      <span>
        Product news &amp; offers
        <span className="block text-muted-foreground">
          Occasional product updates, tips, and offers. Receipts and security emails are always sent.
        </span>
      </span>
    </label>
  );
}
