#!/usr/bin/env bash
# CI: runs the benchmark script at small sizes, only to show that it still
# works; timings on shared machines are never a pass or fail here.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

# util-linux: taskset, for the rows on two CPUs; libfuse3 builds the test file
# system that the FUSE row crosses.
apt-get install -y cmake g++ hyperfine valgrind zoxide time findutils bfs fd-find util-linux \
  pkg-config libfuse3-dev fuse3

# The build that .ci/run made is the default one (Release, static); without
# it, bench/run builds its own.
if [[ -x build/hopdir ]]; then
  HOPDIR=build/hopdir bench/run --smoke
else
  bench/run --smoke
fi
