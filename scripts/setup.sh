#!/usr/bin/env bash
# Installs the Debian packages Lumora builds and runs with. Idempotent: does
# nothing when everything is present. Needs root (or sudo) only to install.
set -euo pipefail

PACKAGES=(
  build-essential clang cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev libtinyxml2-dev nlohmann-json3-dev libsimdjson-dev libfreetype-dev
  libsdl2-dev libsdl2-mixer-dev
  libpixman-1-dev
  fonts-dejavu-core espeak-ng
  xvfb xauth
  clang libclang-rt-14-dev llvm-14
  openjdk-17-jdk-headless
  emscripten chromium
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm: Debian's package, unless the installed nodejs brings its own.
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/lumora-setup.log 2>&1 || { tail -20 /tmp/lumora-setup.log; exit 1; }
