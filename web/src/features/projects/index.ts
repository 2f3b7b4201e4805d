// The projects list and the project page.
export { ProjectsScreen } from './ProjectsScreen';
export { ProjectScreen, type NewMeetingSlot } from './ProjectScreen';
