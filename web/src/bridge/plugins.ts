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

/** The shell's encrypted secret store: snapshot files of named clients, each with a record store. */
export interface VaultPlugin {
  initialize(snapshotPath: string, password: string): Promise<null>;
  destroy(snapshotPath: string): Promise<null>;
  save(snapshotPath: string): Promise<null>;
  createClient(snapshotPath: string, client: string): Promise<null>;
  loadClient(snapshotPath: string, client: string): Promise<null>;
  getRecord(snapshotPath: string, client: string, key: string): Promise<Uint8Array | null>;
  saveRecord(snapshotPath: string, client: string, key: string, value: Uint8Array): Promise<null>;
  removeRecord(snapshotPath: string, client: string, key: string): Promise<null>;
}

const byteList = (v: unknown): Uint8Array => {
  if (!Array.isArray(v) || !v.every((b) => Number.isInteger(b) && b >= 0 && b <= 255))
    throw new TypeError('a vault record must be a list of bytes');
  return Uint8Array.from(v as number[]);
};
const vault = (command: string, args: Record<string, unknown>) => invoke(`plugin:vault|${command}`, args, unit);

export const vaultPlugin: VaultPlugin = {
  initialize: (snapshotPath, password) => vault('initialize', { snapshotPath, password }),
  destroy: (snapshotPath) => vault('destroy', { snapshotPath }),
  save: (snapshotPath) => vault('save', { snapshotPath }),
  createClient: (snapshotPath, client) => vault('create_client', { snapshotPath, client }),
  loadClient: (snapshotPath, client) => vault('load_client', { snapshotPath, client }),
  getRecord: (snapshotPath, client, key) =>
    invoke('plugin:vault|get_store_record', { snapshotPath, client, key }, nullable(byteList)),
  saveRecord: (snapshotPath, client, key, value) =>
    vault('save_store_record', { snapshotPath, client, key, value: Array.from(value) }),
  removeRecord: (snapshotPath, client, key) => vault('remove_store_record', { snapshotPath, client, key }),
};
