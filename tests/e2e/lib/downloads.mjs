// A Downloads folder of the test's own: the home's XDG Downloads folder is
// pointed at a fresh folder before the launch, so every saved file is found
// there and nothing else is.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { until } from './wait.mjs';

/** Makes `dirs.downloads` and names it the home's Downloads folder (a `prepare` step of useApp). */
export function redirectDownloads(dirs) {
  dirs.downloads = join(dirs.base, 'dl');
  mkdirSync(dirs.downloads, { recursive: true });
  writeFileSync(join(dirs.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${dirs.downloads}"\n`);
  return dirs.downloads;
}

/**
 * The bytes of `path` once it exists and `check(bytes, path)` accepts them. A
 * saved file shows up under its name before its bytes are written, so a
 * reader waits for them; when they never pass, the last failure is thrown.
 */
export async function settledFile(path, check = () => {}, what = path) {
  let last = null;
  try {
    return await until(() => {
      try {
        const bytes = readFileSync(path);
        if (bytes.length === 0) throw new Error(`${path} is still empty`);
        check(bytes, path);
        return bytes;
      } catch (error) {
        last = error;
        return null;
      }
    }, what);
  } catch (timeout) {
    throw last ?? timeout;
  }
}
