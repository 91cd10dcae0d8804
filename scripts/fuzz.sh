#!/usr/bin/env bash
# Builds the fuzzers (build-fuzz/, clang, ASan + UBSan) and runs each for
# SECONDS. Fails on any crash, sanitizer report, timeout or out-of-memory;
# the input that did it is kept as build-fuzz/artifacts/<fuzzer>-*.
#
#   scripts/fuzz.sh SECONDS [FUZZER...]      (default: every fuzzer)
#
# Seeds: fuzz/corpus/<fuzzer>/ plus the matching files of the content pack
# (build/content, when the release tree has made it). What a run learns
# stays in build-fuzz/corpus/<fuzzer>/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz.sh SECONDS [FUZZER...]}
shift
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(layout skeleton atlas sprite_sheet particles png store settings contentgen)

scripts/build.sh fuzz lumora_fuzzers >/dev/null

pack=build/content
work=build-fuzz/corpus
artifacts=build-fuzz/artifacts
logs=build-fuzz/logs
mkdir -p "$artifacts" "$logs"

# Pack files that seed a fuzzer: "<fuzzer> <glob> <largest bytes>".
pack_seeds() {
  case "$1" in
    layout) echo "*.csb 65536" ;;
    skeleton) echo "*.json 65536" ;;
    atlas) echo "*.atlas 65536" ;;
    sprite_sheet|particles) echo "*.plist 65536" ;;
    png) echo "*.png 4096" ;;
    contentgen) echo "" ;;
  esac
}

seed() {
  local name=$1 dir=$work/$1
  mkdir -p "$dir"
  cp -n fuzz/corpus/"$name"/* "$dir"/ 2>/dev/null || true
  if [ "$name" = contentgen ]; then
    find content -name '*.lc' -size -2k -exec cp -n {} "$dir"/ \; 2>/dev/null || true
  fi
  read -r glob largest <<<"$(pack_seeds "$name")"
  if [ -n "${glob:-}" ] && [ -d "$pack" ]; then
    find "$pack" -maxdepth 1 -name "$glob" -size -"$largest"c -exec cp -n {} "$dir"/ \; 2>/dev/null || true
  fi
}

run_one() {
  local name=$1 seconds=$2
  local log=build-fuzz/logs/$name.log
  # Timeouts and memory: a single input may take 10 s and 2 GB at most.
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     build-fuzz/fuzz/"$name"_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/"$name"- \
       build-fuzz/corpus/"$name" >"$log" 2>&1; then
    local runs cov
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || echo "cov: ?")
    printf 'fuzz %-13s ok   %9s runs  %s  corpus %s\n' "$name" "$runs" "$cov" "$(ls build-fuzz/corpus/"$name" | wc -l)"
  else
    printf 'fuzz %-13s FAILED (log %s)\n' "$name" "$log"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -8
    return 1
  fi
}
export -f run_one

for f in "${fuzzers[@]}"; do
  [ -x build-fuzz/fuzz/"$f"_fuzzer ] || { echo "fuzz.sh: no fuzzer '$f'" >&2; exit 2; }
  seed "$f"
done
# Two at a time: CI machines have two cores.
jobs=$(( $(nproc) < 2 ? 1 : 2 ))
printf '%s\n' "${fuzzers[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds"
