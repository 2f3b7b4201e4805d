// The signed-in session as the upload queues need it, read from the page's
// backend client: who is signed in, with which access token, and a signal
// when someone signs in.
import { supabase } from '../../backend';

export interface QueueSession {
  userId: string;
  accessToken: string;
}

export interface SessionSource {
  current(): Promise<QueueSession | null>;
  onSignedIn(listener: (userId: string) => void): () => void;
}

export const makeSessionSource = (client: Pick<typeof supabase, 'auth'> = supabase): SessionSource => ({
  async current() {
    const { data, error } = await client.auth.getSession();
    if (error) throw error;
    const session = data.session;
    return session ? { userId: session.user.id, accessToken: session.access_token } : null;
  },
  onSignedIn(listener) {
    const { data } = client.auth.onAuthStateChange((event, session) => {
      if ((event === 'SIGNED_IN' || event === 'INITIAL_SESSION') && session) listener(session.user.id);
    });
    return () => data.subscription.unsubscribe();
  },
});

export const backendSessionSource = makeSessionSource();
