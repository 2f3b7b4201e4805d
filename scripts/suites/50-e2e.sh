#!/usr/bin/env bash
# End to end: the real desktop executable under xvfb-run, driven over CDP with
# puppeteer-core (remote debugging on loopback, temporary HOME/XDG folders).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${QUORVEL_EXE:-$root/build/ci/src/app/quorvel}
if [[ ! -x "$exe" ]]; then
  echo "50-e2e: $exe was not built (is the shell enabled?)" >&2
  exit 1
fi
cd "$root/tests/e2e"
[[ -d node_modules ]] || PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
# Recordings in these runs come from the synthetic backend: CI has no sound server.
export QUORVEL_AUDIO_BACKEND=synthetic
QUORVEL_EXE="$exe" npm test --silent
