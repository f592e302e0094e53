#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into the folder given (default build-fuzz).
# Needs clang and libclang-rt-14-dev; the normal CMake build never runs this.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-fuzz}"
mkdir -p "$out"

cxx="${CXX_FUZZ:-clang++}"
version=$(sed -n 's/^project(hopdir VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
flags=(-DHOPDIR_VERSION="\"$version\""
  -std=c++20 -g -O1 -fno-omit-frame-pointer -Wall -Wextra -Wpedantic -Werror
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -pthread
  -I"$root/src" -I"$root/tests/unit" -I"$root/fuzz")

# The search and the command front end, without main and the real platform
# but for the worker threads, which the look-ahead starts on the fake too;
# with the shell code --init prints, which the build writes as source.
cmake -DSOURCE_DIR="$root" -DSTAGE_DIR="$out/shell" -DGEN_DIR="$out/generated" \
  -DSHARE_DIR=/usr/local/share/hopdir -P "$root/cmake/shell_files.cmake"
core=("$root"/src/search/*.cpp "$root/src/platform/worker_thread_posix.cpp"
  "$out/generated/shell_files.cpp")
for f in "$root"/src/cli/*.cpp; do
  [ "$(basename "$f")" = main.cpp ] || core+=("$f")
done

"$cxx" "${flags[@]}" "$root/fuzz/match_fuzzer.cpp" "$root/src/search/match.cpp" \
  -o "$out/match_fuzzer" &
"$cxx" "${flags[@]}" "$root/fuzz/command_fuzzer.cpp" "${core[@]}" \
  "$root/tests/unit/fake_platform.cpp" -o "$out/command_fuzzer" &
wait %1 && wait %2
echo "fuzz targets in $out"
