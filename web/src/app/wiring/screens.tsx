// The feature screens with the other features they host plugged into their
// slots; `screens.tsx` exports these in place of the bare screens.
import { hasDesktopShell } from '../../bridge';
import { ProfileScreen as BareProfileScreen } from '../../features/account';
import { reportExporter } from '../../features/exports';
import { OriginalRecordingCard } from '../../features/library';
import { MeetingScreen as BareMeetingScreen, type MeetingSlots } from '../../features/meetings';
import { PrivateModeSettings } from '../../features/private-mode';
import { ProjectScreen as BareProjectScreen } from '../../features/projects';
import { ReportsScreen as BareReportsScreen } from '../../features/reports';
import { MeetingMinutesExport, MeetingMinutesNote, MeetingTranscriptDownload } from './MeetingExports';
import { newMeetingWithRecorder } from './NewMeetingWithRecorder';

export function ProjectScreen() {
  return <BareProjectScreen newMeeting={newMeetingWithRecorder} />;
}

export function ProfileScreen() {
  return <BareProfileScreen privateModeSettings={<PrivateModeSettings />} />;
}

const meetingSlots: MeetingSlots = {
  recordingCard: (meeting) => <OriginalRecordingCard meeting={meeting} isDesktop={hasDesktopShell()} />,
  exportMenu: (view) => <MeetingMinutesExport view={view} />,
  transcriptMenu: (view) => <MeetingTranscriptDownload view={view} />,
  minutesNote: (view) => <MeetingMinutesNote view={view} />,
};

export function MeetingScreen() {
  return <BareMeetingScreen slots={meetingSlots} />;
}

export function ReportsScreen() {
  return <BareReportsScreen exporter={reportExporter} />;
}
