#!/usr/bin/env bash
# The Windows build: cross-compiled with mingw-w64, its tests run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
apt-get install -y cmake g++-mingw-w64-x86-64-posix wine64 googletest bsdutils

# Wine writes menu entries and settings into the home folder, and its
# server's socket into the temporary one: it gets both of its own, with its
# prefix, all removed once its server has ended. A UTF-8 locale, as the
# toolchain file gives the tests, for Wine's file names: a new machine may
# have no LANG.
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix HOME=$scratch/home TMPDIR=$scratch/tmp LC_ALL=C.UTF-8
mkdir "$WINEPREFIX" "$HOME" "$TMPDIR"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
stop() {
  /usr/lib/wine/wineserver -k || true
  /usr/lib/wine/wineserver -w || true
  rm -rf "$scratch"
}
trap stop EXIT
# Start Wine's server and services once, away from the tests' output.
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
/usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DHOPDIR_WERROR=ON
cmake --build build-win -j"$(nproc)"
ctest --test-dir build-win -j"$(nproc)" --output-on-failure
