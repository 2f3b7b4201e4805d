#!/usr/bin/env bash
# ThreadSanitizer build of the recording engine's tests only (the tsan preset
# builds tests/audio and what it links) and a run of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
jobs=${QUORVEL_JOBS:-3}
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target audio_engine_test
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 600 -R '^(Engine|EngineState|ChunkWriter|RecoveryFolder|Capture[A-Za-z]*|RecordingCommands)Test\.'
