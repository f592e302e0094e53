#!/usr/bin/env bash
# A folder renamed while the search is inside it: every listing is slowed
# down by strace, and at a chosen moment a folder on the way is renamed and
# the missing last level made in its new place. The path printed must lead to
# the folder that was found; a path that never existed must not come out.
source "$(dirname "$0")/lib.sh"

command -v strace >/dev/null || skip "strace is not installed"
slow=(strace -f -e inject=getdents64:delay_enter=1000000)
strace -f -o /dev/null -e inject=getdents64:delay_enter=1 true 2>/dev/null ||
  skip "strace cannot trace or inject here (no ptrace?)"

# LeakSanitizer cannot run under ptrace; a sanitizer build checks leaks elsewhere.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The trace is read line by line, which threads would split: the walk stays
# on one thread.
export HOPDIR_THREADS=1

cd "$work" || exit 1
mkfifo trace

# name | folder whose opening starts the rename (a, or q inside it) | a
# folder that holds q/r from the start and ranks after a, if any
while IFS='|' read -r name when also; do
  rm -rf a z ba && mkdir -p a/q
  [ -n "$also" ] && mkdir -p "$also/q/r"
  setsid -w "${slow[@]}" -o trace "$bin" .a q r </dev/null >out 2>err &
  pid=$! seen=""
  # Each listing waits a second after the open, which leaves ample time.
  while IFS= read -r line; do
    if [ -z "$seen" ] && [[ $line =~ openat\([^\"]*\"([^\"]*/)?$when\",.*\)\ =\ [0-9]+$ ]]; then
      mv a z && mkdir z/q/r && seen=yes
    fi
  done <trace
  wait "$pid"
  rc=$? got=$(cat out)
  # The folder found, wherever it is now, or the one that was there all along.
  lands=$(stat -c %d:%i -- "${got#cd }" 2>&1)
  if [ -z "$seen" ]; then
    echo "FAIL: $name: never saw $when opened (exit code $rc, out [$got])"
    failures=$((failures + 1))
  elif [ "$rc" = 0 ] && [ "$lands" != "$(stat -c %d:%i z/q/r)" ] &&
    { [ -z "$also" ] || [ "$lands" != "$(stat -c %d:%i "$also/q/r")" ]; }; then
    echo "FAIL: $name: printed [$got], which leads to neither z/q/r${also:+ nor $also/q/r}"
    failures=$((failures + 1))
  elif [ "$rc" != 0 ] && [ -z "$also" ]; then
    verify "$name: not found" 1 "$rc" out "" err "$NOT_FOUND"
  else
    verify "$name: found where it leads" 0 "$rc" err ""
  fi
done <<EOF_CASES
renamed between opening a and listing it|a|
renamed between opening q and listing it|q|
renamed, and ba/q/r was there all along|q|ba
EOF_CASES

finish
