#!/usr/bin/env bash
# /proc: processes end while the walk is in their folders, and some of its
# names mean hopdir's own process. A process that is gone yields nothing, as
# a removed folder does; a path that names hopdir's own process is never
# printed, since it means something else, or nothing, to the caller.
source "$(dirname "$0")/lib.sh"

[ -d /proc/self/fd ] || skip "no /proc here"

# A zombie of our own: its parent never waits for it.
(sleep 0 & exec sleep 60) &
parent=$!
# Processes that start and end all the time.
churn=()
for _ in 1 2 3; do
  (while :; do /bin/true; done) &
  churn+=($!)
done
stop() {
  kill "$parent" "${churn[@]}" 2>/dev/null
  wait 2>/dev/null
  cleanup
}
trap stop EXIT
sleep 0.2

# Not found, as a search anywhere else with no match: the not-found message
# and exit code 1, never "hopdir: list ...".
for run in 1 2 3; do
  check "zombie and churn, run $run: search" 1 "" "$NOT_FOUND" "$bin" proc '' net zz
  setsid -w "$bin" --list proc '' net '' </dev/null >"$work/out" 2>"$work/err"
  verify "zombie and churn, run $run: --list ends without a failure" 0 $? "$work/err" ""
done

# name | arguments ...: none may print a path through hopdir's own process.
check "self" 1 "" "$NOT_FOUND" "$bin" proc self fd ''
check "thread-self" 1 "" "$NOT_FOUND" "$bin" proc thread-self fd ''
# exec keeps the pid: $$ is hopdir's own.
setsid -w sh -c 'echo "$$" >"$1.pid"; exec "$0" --list proc "$$" "" >"$1" 2>&1' "$bin" \
  "$work/own" </dev/null
own=$(cat "$work/own.pid")
if grep -q "^/proc/$own/" "$work/own"; then
  echo "FAIL: hopdir's own /proc/$own was printed: $(grep "^/proc/$own/" "$work/own" | head -3)"
  failures=$((failures + 1))
else
  echo "ok: its own pid"
fi

finish
