#!/usr/bin/env bash
# ThreadSanitizer build of the upload queue's tests (the processor, its
# signals and token hand-shake, the commands, end to end against the stand-in)
# and a run of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
jobs=${QUORVEL_JOBS:-3}
# The same ThreadSanitizer build as the engine suite (the tsan preset builds
# the audio and upload test folders), so the core is compiled once.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target upload_queue_entry_test upload_queue_processor_test \
  upload_queue_commands_test upload_queue_setup_test upload_queue_standin_test
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 600 \
  -R '^(QueueEntryTest|ClassifyUploadError|QueueTokensTest|ProcessorTest|UploadCommandsTest|QueueSetupTest|QueueStandinTest)\.'
