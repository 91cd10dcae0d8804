#!/usr/bin/env bash
# The game in a web page. Installs what is missing, builds the native tree
# (its content generator makes the pack), builds the page into build-web/
# and serves it on http://127.0.0.1:8000/ (localhost only).
#
#   scripts/web.sh            build and serve
#   scripts/web.sh --build    build only
#   scripts/web.sh --test     build, then run the browser tests alone
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-serve}
case "$mode" in
  serve|--build|--test) ;;
  *) echo "web.sh: unknown option '$mode' (--build or --test)" >&2; exit 2 ;;
esac
scripts/setup.sh
# The native tree: its generator makes the content pack, and its headless
# host the tests' reference frames.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target lumora_content lumora

# The libraries the engine needs, for the page, from Debian's source packages.
deps=build-web/deps-src
sources="zlib libpng1.6 tinyxml2 simdjson"
if [ "$(cat "$deps/.complete" 2>/dev/null)" != "$sources" ]; then
  rm -rf "$deps" && mkdir -p "$deps/lists/partial"
  cat > "$deps/src.sources" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt_src=(-o "Dir::Etc::SourceList=$PWD/$deps/src.sources" -o Dir::Etc::SourceParts=/dev/null
           -o "Dir::State::Lists=$PWD/$deps/lists" -o Debug::NoDropPrivs=true -qq)
  apt-get "${apt_src[@]}" update
  # shellcheck disable=SC2086
  (cd "$deps" && apt-get "${apt_src[@]}" source $sources >apt-source.log 2>&1) ||
    { tail -20 "$deps/apt-source.log"; exit 1; }
  echo "$sources" > "$deps/.complete"
fi

export NODE_PATH=/usr/share/nodejs
if [ ! -f build-web/CMakeCache.txt ]; then
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUMORA_WEB_DEPS="$PWD/$deps" -DLUMORA_WEB_CONTENT="$PWD/build/content" >/dev/null
fi
cmake --build build-web -j "$(nproc)"

case "$mode" in
  --build) ;;
  --test) exec tests/web/run.sh ;;
  serve)
    echo "web: open http://127.0.0.1:8000/lumora.html"
    exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web ;;
esac
