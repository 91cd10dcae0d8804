#!/usr/bin/env bash
# The browser tests alone (scripts/web.sh --test builds first): installs
# playwright-core from package-lock.json when missing (no browser download:
# the tests drive Debian's chromium) and runs node's test runner.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
exec node --test web.test.mjs
