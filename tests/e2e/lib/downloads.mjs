// A Downloads folder of the test's own: the home's XDG Downloads folder is
// pointed at a fresh folder before the launch, so every saved file is found
// there and nothing else is.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

/** Makes `dirs.downloads` and names it the home's Downloads folder (a `prepare` step of useApp). */
export function redirectDownloads(dirs) {
  dirs.downloads = join(dirs.base, 'dl');
  mkdirSync(dirs.downloads, { recursive: true });
  writeFileSync(join(dirs.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${dirs.downloads}"\n`);
  return dirs.downloads;
}
