#!/usr/bin/env bash
# The page's checks: strict type check and the Vitest suites (bridge client).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
[[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error
npm run --silent typecheck
npm test --silent
