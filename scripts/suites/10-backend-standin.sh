#!/usr/bin/env bash
# The backend stand-in's own checks: the type check of its JavaScript and its
# tests (dev/backend/test, node's test runner, through the real client library).
set -euo pipefail
cd "$(dirname "$0")/../../dev/backend"
[[ -d node_modules ]] || npm ci --no-audit --no-fund
npx tsc -p jsconfig.json
node --test test/
