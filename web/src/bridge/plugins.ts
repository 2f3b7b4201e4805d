// The shell's plugin calls that the page is granted: opener and shell open,
// process exit and restart, the updater, the application's identity and data folder.
import { invoke } from './core';
import { nullable, object, string, unit } from './decode';

export type UpdateOffer = {
  currentVersion: string;
  version: string;
  date: string;
  body: string;
};

const updateOffer = nullable(
  object<UpdateOffer>({ currentVersion: string, version: string, date: string, body: string }),
);

export const openUrl = (url: string) => invoke('plugin:opener|open_url', { url }, unit);
export const revealItemInDir = (path: string) => invoke('plugin:opener|reveal_item_in_dir', { path }, unit);
export const shellOpen = (path: string) => invoke('plugin:shell|open', { path }, unit);
export const exitApp = (code = 0) => invoke('plugin:process|exit', { code }, unit);
export const relaunch = () => invoke('plugin:process|restart', {}, unit);
export const checkForUpdate = () => invoke('plugin:updater|check', {}, updateOffer);
export const downloadAndInstallUpdate = () => invoke('plugin:updater|download_and_install', {}, unit);
export const appVersion = () => invoke('plugin:app|version', {}, string);
export const appDataDir = () => invoke('plugin:path|resolve_directory', { directory: 'AppData' }, string);
