#!/usr/bin/env bash
# Installs what is missing, builds the release, the sanitizer and the clang
# trees, and runs every test in each; then builds the web page and runs its
# browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
for kind in release asan clang; do
  scripts/build.sh "$kind"
  dir=build; [ "$kind" = asan ] && dir=build-asan; [ "$kind" = clang ] && dir=build-clang
  echo "== tests ($kind)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
# The thread tests under ThreadSanitizer: only they and what they link.
scripts/build.sh tsan thread_tests lumora_content
echo "== tests (tsan)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads
echo "== browser tests"
scripts/web.sh --test
