// The first-run tour over the projects page: a few short steps, the last of
// which says where to find the tour again.
export interface TourStep {
  title: string;
  text: string;
}

export const TOUR_STEPS: readonly TourStep[] = [
  {
    title: 'Welcome to Quorvel',
    text: 'Your meetings live in projects. Start by creating a project on this page.',
  },
  {
    title: 'Record or import a meeting',
    text: "Inside a project, New Meeting records this computer's microphone and sound, or takes a recording you already have.",
  },
  {
    title: 'Minutes and reports',
    text: 'Each meeting gets minutes with its decisions, action items and risks; Reports sums up all your projects. Restart Tour in the user menu shows this tour again.',
  },
];
