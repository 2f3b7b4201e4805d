#!/usr/bin/env bash
# The backend stand-in's own tests (dev/backend/test, node's test runner).
set -euo pipefail
cd "$(dirname "$0")/../../dev/backend"
node --test test/
