// What follows every sign-in, whatever its way: the sign-in window closes
// (desktop), a suspended account is signed out again, and the profile notes
// the sign-in time and, for an account made minutes ago, this device.
import { toast } from 'sonner';
import { closeAuthWindow, hasDesktopShell } from '../../bridge';
import { getProfile, supabase, updateProfile, type Session } from '../../backend';
import { SUSPENDED_TEXT } from './authOperations';
import { takeDeviceFingerprintForAttribution } from './deviceFingerprint';
import { noteSignOutRequested } from './signOutIntent';

const NEW_ACCOUNT_MS = 300_000;

async function attributeNewAccount(userId: string): Promise<void> {
  const fingerprint = await takeDeviceFingerprintForAttribution();
  if (!fingerprint) return;
  const { data, error } = await supabase
    .from('profiles')
    .select('source_fingerprint, created_at')
    .eq('id', userId)
    .maybeSingle();
  if (error) throw error;
  const row = (data ?? {}) as { source_fingerprint?: unknown; created_at?: unknown };
  const created = typeof row.created_at === 'string' ? Date.parse(row.created_at) : NaN;
  if (!(Date.now() - created < NEW_ACCOUNT_MS) || row.source_fingerprint) return;
  await updateProfile(userId, { source_fingerprint: fingerprint });
  const { error: rpcError } = await supabase.rpc('track_oauth_conversion', {
    p_user_id: userId,
    p_fingerprint: fingerprint,
  });
  if (rpcError) throw rpcError;
}

export async function completeSignIn(session: Session): Promise<void> {
  if (hasDesktopShell()) await closeAuthWindow().catch(() => undefined);
  const userId = session.user.id;
  try {
    const profile = await getProfile(userId);
    if (profile?.is_suspended) {
      noteSignOutRequested();
      await supabase.auth.signOut();
      toast.error(SUSPENDED_TEXT);
      return;
    }
  } catch (error) {
    console.error('Error during sign-in checks:', error);
    return;
  }
  await Promise.all([
    updateProfile(userId, { last_login_at: new Date().toISOString() }).catch((error: unknown) =>
      console.error('Error during sign-in checks:', error),
    ),
    attributeNewAccount(userId).catch((error: unknown) => console.error('Error during post-auth processing:', error)),
  ]);
}
