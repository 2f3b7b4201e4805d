// The feature screens with the other features they host plugged into their
// slots; `screens.tsx` exports these in place of the bare screens.
import { ProfileScreen as BareProfileScreen } from '../../features/account';
import { PrivateModeSettings } from '../../features/private-mode';
import { ProjectScreen as BareProjectScreen } from '../../features/projects';
import { newMeetingWithRecorder } from './NewMeetingWithRecorder';

export function ProjectScreen() {
  return <BareProjectScreen newMeeting={newMeetingWithRecorder} />;
}

export function ProfileScreen() {
  return <BareProfileScreen privateModeSettings={<PrivateModeSettings />} />;
}
