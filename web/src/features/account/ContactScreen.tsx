// "/contact": a public page that takes a message through the feedback dialog,
// for a signed-out visitor too (their message goes to the contact form).
import { Link } from 'react-router';
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import { FeedbackDialog } from './SupportDialogs';

export function ContactScreen() {
  useFirstScreenMark();
  return (
    <main
      data-screen="Contact"
      className="flex min-h-screen flex-col items-center justify-center gap-4 p-6 text-center"
    >
      <h1 className="text-2xl font-semibold">Contact</h1>
      <p className="max-w-md text-muted-foreground">
        A question, an idea or trouble signing in? Send us a message and we will answer by email.
      </p>
      <FeedbackDialog
        trigger={
          <button type="button" className="rounded-md bg-primary px-4 py-2 text-primary-foreground">
            Send Feedback
          </button>
        }
      />
      <Link to="/" className="text-sm text-primary underline">
        Back to Quorvel
      </Link>
    </main>
  );
}
