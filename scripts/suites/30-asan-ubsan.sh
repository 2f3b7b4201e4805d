#!/usr/bin/env bash
# AddressSanitizer and UndefinedBehaviorSanitizer build of the core's unit
# tests that parse outside input and own buffers and files (arguments and
# JSON, the store and the upload queue, the library, the vault key, the
# application context), and a run of them. The recording engine's threads are
# covered by the ThreadSanitizer suites instead; the Qt shell is not built.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
jobs=${QUORVEL_JOBS:-$(nproc)}
cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan -j "$jobs"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
ctest --test-dir build/asan-ubsan --output-on-failure -j "$jobs" --timeout 600
