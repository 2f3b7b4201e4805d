#!/usr/bin/env bash
# The page's checks: strict type check, eslint (zero warnings, the layout's
# boundaries), prettier, the Vitest suites (with the command contract against
# the core's table) and the production build into a throw-away folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
# A node_modules older than the lock file is reinstalled.
[[ node_modules/.package-lock.json -nt package-lock.json ]] || npm ci --no-audit --no-fund --loglevel=error
# The backend module's suite starts the real stand-in, which needs its own packages.
[[ -d ../dev/backend/node_modules ]] || (cd ../dev/backend && npm ci --no-audit --no-fund --loglevel=error)

# The contract generator of this build, when there is one (the test compiles
# its own otherwise).
tool="$root/build/ci/tools/commands_gen/quorvel_commands_gen"
[[ -x "$tool" ]] && export QUORVEL_COMMANDS_GEN_TOOL="$tool"

step() {  # step NAME COMMAND...
  local name=$1 start=$SECONDS; shift
  "$@" || { echo "40-web: $name failed" >&2; return 1; }
  echo "40-web: $name ok ($((SECONDS - start)) s)"
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

step typecheck npm run --silent typecheck
step eslint npm run --silent lint
step prettier npx prettier --check --log-level warn .
step vitest npm test --silent
step build env QUORVEL_WEB_OUT="$out/dist" npm run --silent build -- --logLevel warn
# Source maps are built but never shipped in the bundle's folder.
if find "$out/dist" -name '*.map' | grep -q .; then
  echo "40-web: source maps in the build output" >&2
  exit 1
fi
ls "$out/dist-maps"/assets/*.map >/dev/null
