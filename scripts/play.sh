#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game. Arguments go to the
# game (for example --headless, --tour DIR, --size 720x1280).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
exec build/lumora "$@"
