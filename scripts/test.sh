#!/usr/bin/env bash
# Installs what is missing, builds the release (gcc) and the sanitizer
# (clang) trees, and runs every test in each; then the thread tests, the
# fuzzers, the monkey and the soak; then builds the web page and runs its
# browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
for kind in release asan; do
  scripts/build.sh "$kind"
  dir=build; [ "$kind" = asan ] && dir=build-asan
  echo "== tests ($kind) $(date +%T)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
# The thread tests under ThreadSanitizer: only they and what they link.
scripts/build.sh tsan thread_tests lumora_content
echo "== tests (tsan) $(date +%T)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads
# Fuzzers: every parser of outside input, 20 s each (scripts/fuzz.sh; longer
# runs by hand); LUMORA_FUZZ_SECONDS changes the time.
echo "== fuzz $(date +%T)"
scripts/fuzz.sh "${LUMORA_FUZZ_SECONDS:-20}"
# The monkey: 10,000 random events in the sanitizer tree; the soak: 1,000
# house switches without memory growth (docs/reliability.md).
echo "== monkey (asan) $(date +%T)"
build-asan/tools/lumora-monkey --seed 1 --events 10000 >build-asan/monkey.log 2>&1 ||
  { tail -40 build-asan/monkey.log; exit 1; }
tail -1 build-asan/monkey.log
echo "== soak $(date +%T)"
build/tools/lumora-monkey --soak 1000
echo "== browser tests $(date +%T)"
scripts/web.sh --test
