// The id of the user signed in on the shared client, following its auth
// events; null while nobody is signed in.
import { useEffect, useState } from 'react';
import { supabase } from './client';

export function useBackendUserId(): string | null {
  const [userId, setUserId] = useState<string | null>(null);
  useEffect(() => {
    let active = true;
    void supabase.auth.getSession().then(({ data }) => {
      if (active) setUserId(data.session?.user.id ?? null);
    });
    const { data } = supabase.auth.onAuthStateChange((_event, session) => setUserId(session?.user.id ?? null));
    return () => {
      active = false;
      data.subscription.unsubscribe();
    };
  }, []);
  return userId;
}
