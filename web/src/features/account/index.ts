// The account page ("/profile"), the account dialogs the user menu opens and
// the public contact page.
export { ProfileScreen } from './ProfileScreen';
export { ContactScreen } from './ContactScreen';
export { ChangePasswordDialog } from './ChangePasswordDialog';
export { DeleteAccountDialog } from './DeleteAccountDialog';
export { accountHasPassword, canDeleteAccount } from './model';
export { useRestartTour } from './useRestartTour';
export { FeedbackDialog, FeatureRequestDialog, BugReportDialog } from './SupportDialogs';
