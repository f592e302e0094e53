#!/usr/bin/env bash
# The Windows build: cross-compiled with mingw-w64, its tests run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
apt-get install -y cmake g++-mingw-w64-x86-64-posix wine64 googletest bsdutils

export WINEPREFIX
WINEPREFIX=$(mktemp -d)
export WINEDEBUG=-all
# Wine writes menu entries and settings into the home folder: it gets one of
# its own, so that CI leaves the caller's as it was.
export HOME
HOME=$(mktemp -d)
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
stop() { /usr/lib/wine/wineserver -k || true; rm -rf "$WINEPREFIX" "$HOME"; }
trap stop EXIT
# Start Wine's server and services once, away from the tests' output.
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
/usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DHOPDIR_WERROR=ON
cmake --build build-win -j
ctest --test-dir build-win --output-on-failure
