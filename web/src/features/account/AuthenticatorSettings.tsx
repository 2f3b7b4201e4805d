// The second-factor enrolment of the account page, for strict administrators
// only: a new time-based factor counts once its first code has verified it;
// from then on every sign-in asks for a code.
import { useState, type FormEvent } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import {
  confirmAuthenticator,
  enrolAuthenticator,
  getUserMessage,
  queryKeys,
  type PendingAuthenticator,
} from '../../backend';
import { useMfaAssurance, useUserRole } from '../session';
import { primaryButton } from './FormDialog';
import { LabelledField } from './LabelledField';

export function AuthenticatorSettings() {
  const roles = useUserRole();
  const { hasVerifiedFactor } = useMfaAssurance();
  const queryClient = useQueryClient();
  const [pending, setPending] = useState<PendingAuthenticator | null>(null);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  if (roles.loading || !roles.isAdmin) return null;

  const start = async () => {
    setBusy(true);
    try {
      setPending(await enrolAuthenticator());
      setCode('');
    } catch (error) {
      toast.error("Couldn't set up two-factor authentication", { description: getUserMessage(error) });
    } finally {
      setBusy(false);
    }
  };
  const confirm = async (event: FormEvent) => {
    event.preventDefault();
    if (!pending) return;
    setBusy(true);
    try {
      await confirmAuthenticator(pending.factorId, code.trim());
      setPending(null);
      toast.success('Two-factor authentication is on');
      await queryClient.invalidateQueries({ queryKey: queryKeys.account.assuranceAll });
    } catch (error) {
      toast.error("Couldn't turn on two-factor authentication", { description: getUserMessage(error) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-2" data-testid="authenticator-settings">
      <p className="font-medium">Two-factor authentication</p>
      {hasVerifiedFactor ? (
        <p className="text-sm text-muted-foreground">On: each sign-in asks for a code from your authenticator app.</p>
      ) : pending ? (
        <form className="flex flex-col gap-2" aria-label="Two-factor authentication" onSubmit={(e) => void confirm(e)}>
          <p className="text-sm text-muted-foreground">
            Add this key to your authenticator app, then enter the code it shows.
          </p>
          <code data-testid="authenticator-secret" className="select-all break-all rounded bg-muted px-2 py-1 text-sm">
            {pending.secret}
          </code>
          <LabelledField
            label="Authentication code"
            autoComplete="one-time-code"
            maxLength={6}
            value={code}
            onValueChange={setCode}
          />
          <button type="submit" className={`self-start ${primaryButton}`} disabled={busy || code.trim().length === 0}>
            Turn on two-factor authentication
          </button>
        </form>
      ) : (
        <button
          type="button"
          className="self-start rounded-md border border-border px-4 py-2"
          disabled={busy}
          onClick={() => void start()}
        >
          Set up two-factor authentication
        </button>
      )}
    </div>
  );
}
