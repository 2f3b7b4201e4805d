#!/usr/bin/env bash
# The PulseAudio capture tests against private PulseAudio servers started for
# the run (tests/pulse/pulse-env.sh) and stopped afterwards, then one recording
# from the panel of the real executable against the same server. Expects the
# ci build (scripts/test builds it first).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
# shellcheck source=../../tests/pulse/pulse-env.sh
. "$root/tests/pulse/pulse-env.sh"
pulse_env_up || exit 1
trap pulse_env_down EXIT
# One test at a time: they share the servers' default devices.
ctest --test-dir build/ci --output-on-failure -j 1 --timeout 300 \
  -R '^(Backends/CaptureContractTest\.|PulseBackendTest\.|PulseEngineTest\.)'
status=$?

# The panel's recording through the executable's PulseAudio backend.
exe=${QUORVEL_EXE:-$root/build/ci/src/app/quorvel}
if [[ ! -x "$exe" ]]; then
  echo "25-pulse: $exe was not built (is the shell enabled?)" >&2
  exit 1
fi
[[ -d dev/backend/node_modules ]] || (cd dev/backend && npm ci --no-audit --no-fund --loglevel=error) || exit 1
cd "$root/tests/e2e"
[[ -d node_modules ]] || PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error || exit 1
QUORVEL_EXE="$exe" node --test --test-concurrency=1 specs/recording_pulse.test.mjs || status=1
exit $status
