// The account page ("/profile") and the account dialogs the user menu opens.
export { ProfileScreen } from './ProfileScreen';
export { ChangePasswordDialog } from './ChangePasswordDialog';
export { DeleteAccountDialog } from './DeleteAccountDialog';
export { accountHasPassword, canDeleteAccount } from './model';
export { useRestartTour } from './useRestartTour';
export { FeedbackDialog, FeatureRequestDialog, BugReportDialog } from './SupportDialogs';
