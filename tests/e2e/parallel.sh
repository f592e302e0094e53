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

# A wide, even tree: 12 x 12 x 12 x 8 folders.
mkdir wide && (cd wide && for a in $(seq 10 21); do for b in $(seq 10 21); do
  for c in $(seq 10 21); do for d in $(seq 1 8); do echo "a$a/b$b/c$c/d$d"; done; done
done; done | xargs mkdir -p)

# same NAME SETUP RUNS ARGS...: under the shell set-up SETUP, the run on
# all threads gives byte for byte what one thread gives, RUNS times over;
# the binary runs under the command in the array wrap, if any.
wrap=()
same() {
  local name=$1 setup=$2 runs=$3 i
  shift 3
  (cd wide && bash -c "$setup"' && exec "$@"' sh env HOPDIR_THREADS=1 "${wrap[@]}" "$bin" "$@" \
    </dev/null >"$work/one" 2>&1; echo "rc=$?" >>"$work/one")
  for ((i = 0; i < runs; i++)); do
    (cd wide && bash -c "$setup"' && exec "$@"' sh env HOPDIR_PARALLEL_AFTER=0 "${wrap[@]}" "$bin" \
      "$@" </dev/null >"$work/many" 2>&1; echo "rc=$?" >>"$work/many")
    if ! cmp -s "$work/one" "$work/many"; then
      echo "FAIL: $name, run $((i + 1)): [$(diff "$work/one" "$work/many" | head -n 3)] ... [$(tail -n 2 "$work/many")]"
      failures=$((failures + 1))
      return
    fi
  done
  echo "ok: $name, $runs runs"
}

# Short of memory: whatever one thread can answer, threads answer the same;
# a worker that runs short hands its work to the search's thread, never
# ends the process. The sanitizers' runtime cannot run under a limit.
if grep -q -e __asan_init -e __tsan_init "$bin"; then
  echo "note: memory limits skipped for a sanitizer build"
else
  # The least memory, in steps of 1 MiB, under which one thread walks it.
  least=0
  for kib in $(seq 3072 1024 65536); do
    if (ulimit -v "$kib" && HOPDIR_THREADS=1 "$bin" . '' '' '' zz </dev/null >/dev/null 2>&1; [ $? = 1 ]); then
      least=$kib
      break
    fi
  done
  if [ "$least" = 0 ]; then
    echo "FAIL: one thread lists the wide tree under no limit up to 64 MiB"
    failures=$((failures + 1))
  else
    for kib in "$least" $((least + 1024)) $((least + 4096)); do
      same "not found, $kib KiB" "ulimit -v $kib" 3 . '' '' zz
      same "not found, deeper, $kib KiB" "ulimit -v $kib" 3 . '' '' '' zz
    done
  fi
fi

# Few descriptors: where one thread answers, threads answer the same, every
# run, on the search's thread too, which walks ranges above its own walks.
# The sanitizers' runtime needs descriptors of its own at exit, and cannot
# run under strace.
limits="5 6 8 10 16"
if grep -q -e __asan_init -e __tsan_init "$bin"; then
  echo "note: descriptor limits and strace skipped for a sanitizer build"
  limits=""
fi
for limit in $limits; do
  same "not found, $limit descriptors" "ulimit -n $limit" 10 . '' '' zz
  same "every path, $limit descriptors" "ulimit -n $limit" 3 -l . '' '' ''
done
# And where workers share one table, as where unshare is refused (container
# profiles do; here strace refuses it): fewer workers, or none, in that
# table.
if [ -n "$limits" ] && command -v strace >/dev/null && strace -f -qq -o /dev/null -e trace=unshare \
  -e inject=unshare:error=EPERM true 2>/dev/null; then
  wrap=(strace -f -qq -o /dev/null -e trace=unshare -e inject=unshare:error=EPERM)
  for limit in 16 24 40; do
    same "not found, $limit descriptors, unshare refused" "ulimit -n $limit" 5 . '' '' zz
  done
  wrap=()
elif [ -n "$limits" ]; then
  echo "note: strace cannot refuse unshare here, shared descriptor tables skipped"
fi

[ "$failures" -eq 0 ]
