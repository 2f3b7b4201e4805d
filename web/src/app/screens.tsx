// The screens of the desktop build. Those whose work lands later show a plain
// placeholder with their name until then.
import { PlaceholderScreen } from '../components/PlaceholderScreen';

const placeholder = (name: string) => {
  const Screen = () => <PlaceholderScreen name={name} />;
  Screen.displayName = `${name.replace(/\W/g, '')}Screen`;
  return Screen;
};

export { SignInScreen, AuthConfirmScreen, ResetPasswordScreen } from '../features/sign-in';
export { ProjectsScreen } from '../features/projects';
export { ContactScreen } from '../features/account';
export { MeetingScreen, ProjectScreen, ProfileScreen, ReportsScreen } from './wiring/screens';
export const AccessDeniedScreen = placeholder('Access denied');
export const HelpScreen = placeholder('Help');
export const FaqScreen = placeholder('FAQ');
export const CookiesScreen = placeholder('Cookies');
export const PrivacyPolicyScreen = placeholder('Privacy policy');
export const TermsOfServiceScreen = placeholder('Terms of service');
export const AccountDeletionScreen = placeholder('Account deletion');
export const AdminScreen = placeholder('Admin');
