#!/usr/bin/env bash
# Configures and builds one tree. Usage: build.sh [release|asan|tsan|clang|fuzz] [target...]
# With targets named, only those are built (the tsan tree builds just what the
# thread tests need).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
jobs=$(nproc)
case "$kind" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  # The sanitizer tree is also the clang tree of the test run (the release
  # tree is gcc): the browser build and the fuzzers compile with clang.
  asan)    dir=build-asan; export CC=clang CXX=clang++
           flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=ON -DLUMORA_BUILD_BENCH=OFF) ;;
  tsan)    dir=build-tsan; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_TSAN=ON -DLUMORA_BUILD_BENCH=OFF -DLUMORA_BUILD_DESKTOP=OFF) ;;
  # clang without the desktop host, as the browser build compiles (not part
  # of the test run: the sanitizer tree is clang, and the browser build and
  # the fuzz tree have no desktop host).
  clang)   dir=build-clang; export CC=clang CXX=clang++
           flags=(-DCMAKE_BUILD_TYPE=Release -DLUMORA_BUILD_DESKTOP=OFF -DLUMORA_BUILD_BENCH=OFF) ;;
  # libFuzzer targets (scripts/fuzz.sh): clang with ASan and UBSan.
  fuzz)    dir=build-fuzz; export CC=clang CXX=clang++
           flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_FUZZ=ON -DLUMORA_BUILD_BENCH=OFF -DLUMORA_BUILD_DESKTOP=OFF) ;;
  *) echo "build.sh: unknown build kind '$kind' (release, asan, tsan, clang or fuzz)" >&2; exit 2 ;;
esac
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
