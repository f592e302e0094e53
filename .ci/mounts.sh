#!/usr/bin/env bash
# CI for mounts that stop answering: the tests mount a FUSE file system of
# their own (tests/mount), which needs root and /dev/fuse. Where FUSE is
# missing this step fails and says so: skipping would hide the one thing
# these tests are for.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

if [[ ! -c /dev/fuse ]]; then
  echo "CI: /dev/fuse is missing: the mount tests need FUSE (run the container with --device /dev/fuse)"
  exit 1
fi
# libfuse3 and pkg-config build the tests' file system, fuse3 has the tools it
# mounts with;
# tmux is the real terminal the Ctrl-C case types at; strace takes openat2
# away for the cases of kernels without it.
apt-get install -y cmake g++ pkg-config libfuse3-dev fuse3 tmux util-linux strace

# run_mount_tests DIR [PREFIX...]: builds hopdir and the tests' file
# system in DIR and runs the mount tests, PREFIX before ctest; none may be
# skipped.
run_mount_tests() {
  local dir=$1
  shift
  cmake --build "$dir" -j --target hopdir testfs
  "$@" ctest --test-dir "$dir" -L fuse --output-on-failure | tee "$dir/mount-tests.log"
  if grep -q -E 'Skipped|Not Run|No tests were found' "$dir/mount-tests.log"; then
    echo "CI: a mount test did not run in $dir"
    exit 1
  fi
}
cmake -S . -B build-mounts -DHOPDIR_WERROR=ON
run_mount_tests build-mounts
# The end-to-end suite again where a live FUSE mount exists (unrelated to
# its trees), so that every walk runs with the guard on: nothing it finds or
# says may change. Not the tests that read strace's log for the walk's
# openat calls (with the guard they are openat2), nor those that run under
# valgrind, which has no openat2.
cmake --build build-mounts -j
# shellcheck disable=SC2016 # expanded by the bash that runs it
unshare --mount --propagation private bash -c '
  set -eu
  src=$(mktemp -d) && point=$(mktemp -d)
  build-mounts/tests/mount/testfs "$src" "$point" live & daemon=$!
  trap "kill -9 $daemon; wait $daemon 2>/dev/null || true; umount -l $point; rmdir $src $point" EXIT
  for _ in $(seq 100); do grep -q " $point .* fuse.hopdirtest " /proc/self/mountinfo && break; sleep 0.05; done
  ctest --test-dir build-mounts -j"$(nproc)" -L e2e -LE "^(strace|valgrind)$" --output-on-failure'

# The helper process under the sanitizers too: it is the same binary.
cmake -S . -B build-mounts-asan -DHOPDIR_STATIC=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-Werror -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
run_mount_tests build-mounts-asan
cmake -S . -B build-mounts-tsan -DHOPDIR_STATIC=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-Werror -O1 -fsanitize=thread -fno-omit-frame-pointer"
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
run_mount_tests build-mounts-tsan env HOPDIR_PARALLEL_AFTER=0 TSAN_OPTIONS=halt_on_error=1 \
  "${norandom[@]}"
