// Which platform the page runs on.
export { PlatformProvider, usePlatform } from './PlatformProvider';
export { currentPlatform } from './currentPlatform';
