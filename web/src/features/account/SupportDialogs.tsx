// The support dialogs of the user menu and the account page: feedback, a
// feature request and a bug report, each written to its own table (a
// signed-out visitor's feedback goes through the public contact form).
import { useState, type FormEvent, type ReactNode } from 'react';
import { toast } from 'sonner';
import { EdgeFunctionError, invokeEdgeFunction, supabase } from '../../backend';
import { useAuth } from '../session';
import { emailProblem } from '../sign-in';
import { FormDialog, inputClass, primaryButton } from './FormDialog';
import { LabelledField } from './LabelledField';
import { fieldProblem, optionalText } from './model';

interface DialogProps {
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

function useControlled({ open, onOpenChange }: DialogProps) {
  const [inner, setInner] = useState(false);
  return [open ?? inner, onOpenChange ?? setInner] as const;
}

/** The backend's feature requests carry a title: the description's first line, cut to 100 characters. */
const titleOf = (description: string) =>
  Array.from(description.trim().split('\n')[0] ?? '')
    .slice(0, 100)
    .join('');

const invalid = (message: string) => void toast.error('Invalid input', { description: message });

export function FeedbackDialog(props: DialogProps) {
  const { user } = useAuth();
  const [open, setOpen] = useControlled(props);
  const [email, setEmail] = useState(user?.email ?? '');
  const [message, setMessage] = useState('');
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = emailProblem(email) ?? fieldProblem(message, { max: 2000 });
    if (problem) return invalid(problem);
    try {
      if (user) {
        const { error } = await supabase
          .from('feedback')
          .insert({ email: email.trim(), message: message.trim(), user_id: user.id });
        if (error) throw error;
      } else {
        // A signed-out visitor has no row of their own: the contact form takes the message.
        await invokeEdgeFunction('submit-contact-form', {
          email: email.trim(),
          message: message.trim(),
          subject: 'App feedback',
        });
      }
      toast.success('Feedback sent', { description: 'Thank you for your feedback!' });
      setMessage('');
      setOpen(false);
    } catch (error) {
      if (error instanceof EdgeFunctionError && error.status === 429)
        return void toast.error('Too many messages', { description: 'Please try again tomorrow.' });
      console.error('Error submitting feedback:', error);
      toast.error('Error', { description: 'Failed to send feedback. Please try again.' });
    }
  };
  return (
    <FormDialog
      trigger={props.trigger}
      open={open}
      onOpenChange={setOpen}
      title="Send Feedback"
      description="Share your thoughts"
    >
      <form className="flex flex-col gap-3" onSubmit={(e) => void submit(e)} aria-label="Send Feedback">
        <LabelledField label="Email" placeholder="Your email" value={email} onValueChange={setEmail} />
        <LabelledField
          label="Message"
          multiline
          placeholder="Share your thoughts"
          value={message}
          onValueChange={setMessage}
        />
        <button type="submit" className={primaryButton}>
          Send Feedback
        </button>
      </form>
    </FormDialog>
  );
}

export function FeatureRequestDialog(props: DialogProps) {
  const { user } = useAuth();
  const [open, setOpen] = useControlled(props);
  const [description, setDescription] = useState('');
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!user)
      return void toast.error('Authentication required', {
        description: 'Please sign in to submit a feature request.',
      });
    const problem = fieldProblem(description, { max: 2000 });
    if (problem) return invalid(problem);
    try {
      const { error } = await supabase
        .from('feature_requests')
        .insert({ title: titleOf(description), description: description.trim(), user_id: user.id });
      if (error) throw error;
      toast.success('Feature requested', { description: 'Thank you for your suggestion!' });
      setDescription('');
      setOpen(false);
    } catch (error) {
      console.error('Error submitting feature request:', error);
      toast.error('Error', { description: 'Failed to submit request. Please try again.' });
    }
  };
  return (
    <FormDialog
      trigger={props.trigger}
      open={open}
      onOpenChange={setOpen}
      title="Missing a feature? Share your idea"
      description=""
    >
      <form className="flex flex-col gap-3" onSubmit={(e) => void submit(e)} aria-label="Request a feature">
        <LabelledField label="Feature Description" multiline value={description} onValueChange={setDescription} />
        <button type="submit" className={primaryButton}>
          Submit
        </button>
      </form>
    </FormDialog>
  );
}

const PRIORITIES = ['low', 'medium', 'high', 'critical'] as const;

export function BugReportDialog(props: DialogProps) {
  const { user } = useAuth();
  const [open, setOpen] = useControlled(props);
  const [title, setTitle] = useState('');
  const [priority, setPriority] = useState<(typeof PRIORITIES)[number]>('medium');
  const [steps, setSteps] = useState('');
  const [busy, setBusy] = useState(false);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!user) return void toast.error('Authentication required', { description: 'Please sign in to report a bug.' });
    const problem = fieldProblem(title, { max: 200 }) ?? fieldProblem(steps, { max: 2000, required: false });
    if (problem) return invalid(problem);
    setBusy(true);
    try {
      const { error } = await supabase
        .from('bug_reports')
        .insert({ user_id: user.id, title: title.trim(), steps: optionalText(steps), severity: priority });
      if (error) throw error;
      toast.success('Bug report submitted', { description: "Thank you for reporting this issue. We'll look into it." });
      setTitle('');
      setSteps('');
      setPriority('medium');
      setOpen(false);
    } catch (error) {
      console.error('Error submitting bug report:', error);
      toast.error('Failed to submit bug report. Please try again.');
    } finally {
      setBusy(false);
    }
  };
  return (
    <FormDialog
      trigger={props.trigger}
      open={open}
      onOpenChange={setOpen}
      title="Report a bug"
      description="Help us improve by reporting issues you encounter."
    >
      <form className="flex flex-col gap-3" onSubmit={(e) => void submit(e)} aria-label="Report a bug">
        <LabelledField label="Bug Title" maxLength={200} value={title} onValueChange={setTitle} />
        <LabelledField label="Priority">
          <select
            className={inputClass}
            value={priority}
            onChange={(e) => setPriority(e.target.value as typeof priority)}
          >
            {PRIORITIES.map((p) => (
              <option key={p} value={p}>
                {p.charAt(0).toUpperCase() + p.slice(1)}
              </option>
            ))}
          </select>
        </LabelledField>
        <LabelledField label="Steps to Reproduce (optional)" multiline value={steps} onValueChange={setSteps} />
        <button type="submit" className={primaryButton} disabled={busy}>
          {busy ? 'Submitting...' : 'Submit Bug Report'}
        </button>
      </form>
    </FormDialog>
  );
}
