// The first-run guided tour over the projects page and its restart.
export { GuidedTour } from './GuidedTour';
export { restartGuidedTour } from './useGuidedTour';
