#!/usr/bin/env bash
# The PulseAudio capture tests against private PulseAudio servers started for
# the run (tests/pulse/pulse-env.sh) and stopped afterwards. Expects the ci
# build (scripts/test builds it first).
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
