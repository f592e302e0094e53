#!/usr/bin/env bash
# The walk with worker threads forced on, from the first folder listed,
# against the walk on one thread: the same paths in the same order, the same
# messages and exit codes, on a tree where the first level has many
# subtrees, some entered through links, and with few descriptors to share.
source "$(dirname "$0")/lib.sh"

cd "$work" || exit 1

# Twenty first-level subtrees; the paths lie in late ones, some only
# through links, so that what workers find ahead must wait its turn.
for i in $(seq 1 20); do
  mkdir -p "t/a$i/b1/c1" "t/a$i/b2" "t/xa$i/b$i"
done
mkdir -p t/a17/b2/zz t/a5/bz/zz t/other/zz
ln -s ../other t/a3/b3
ln -s ../a17 t/la1
ln -s . t/a9/b9
ln -s ../missing t/a11/b11
touch t/a12/b12

# run ENV... -- ARGS...: runs the binary in t with the given environment
# and records what it wrote and how it ended.
run() {
  local envs=()
  while [ "$1" != -- ]; do
    envs+=("$1")
    shift
  done
  shift
  (cd t && setsid -w env "${envs[@]}" "$bin" "$@" </dev/null >"$work/out" 2>"$work/err")
  echo "rc=$?" >>"$work/err"
  # NUL ends show as @: the shell drops them from what it captures.
  cat "$work/out" "$work/err" | tr '\0' @
}

compare() {
  local name=$1 limit=$2 one many
  shift 2
  one=$(ulimit -n "$limit" && run HOPDIR_THREADS=1 -- "$@")
  for threads in 2 5 9; do
    many=$(ulimit -n "$limit" && run HOPDIR_THREADS=$threads HOPDIR_PARALLEL_AFTER=0 -- "$@")
    if [ "$one" = "$many" ]; then
      echo "ok: $name, $threads threads, $limit descriptors"
    else
      echo "FAIL: $name, $threads threads, $limit descriptors: [$many], want [$one]"
      failures=$((failures + 1))
    fi
  done
}

# With few descriptors the walk gives workers fewer or none.
for limit in 1024 40 12; do
  compare "first path in a late subtree" "$limit" .a b zz
  compare "every path in trial order" "$limit" -l .a b
  compare "every path, through links" "$limit" -l .a b c
  compare "paths only through links" "$limit" -l .a b zz
  compare "a failing walk says where it looked" "$limit" .a b nothing
  compare "a failing walk, deeper" "$limit" .a b c nothing
  compare "first path, NUL ended" "$limit" -0 .x b
done

# One first-level folder holds nearly all the work, and inside it one
# folder again, with links among them: the work must be shared out deep
# inside it, and walks on other threads go through the links themselves.
mkdir -p t/big
for i in $(seq 1 6); do
  for j in $(seq 1 8); do
    mkdir -p "t/big/p$i/q$j/r1" "t/big/p$i/q$j/r2/s$j"
  done
done
for j in $(seq 1 40); do mkdir -p "t/big/p6/w$j/r$j/s1"; done
ln -s ../p2 t/big/p5/lp
ln -s . t/big/p6/w3/self
ln -s .. t/big/p6/w7/up
mkdir -p t/big/p6/w40/r40/zz
for limit in 1024 40; do
  compare "dominant subtree, first path late" "$limit" .b p q r zz
  compare "dominant subtree, every path" "$limit" -l .b p '' r
  compare "dominant subtree, through links" "$limit" -l .b p '' '' s
  compare "dominant subtree, not found" "$limit" .b p '' '' '' nothing
done

[ "$failures" -eq 0 ]
