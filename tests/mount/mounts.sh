#!/usr/bin/env bash
# Mounts that stop answering, on the tests' own FUSE file system (testfs):
# a search past a dead or stale mount ends within about the deadline, says
# once which folder it skipped, and answers as if that folder were empty.
# Run as: mounts.sh HOPDIR TESTFS. Everything runs in a mount namespace of
# its own, and every mount's daemon is killed at the end (which aborts its
# connection and frees whatever waits on it), so nothing is left behind.
if [ -z "${HOPDIR_MOUNT_NS-}" ]; then
  [ -e /dev/fuse ] || {
    echo "FAIL: /dev/fuse is missing: these tests need FUSE"
    exit 1
  }
  HOPDIR_MOUNT_NS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/../e2e/lib.sh"
testfs=$(realpath "$2")
# The thread settings stay: the answers are the same on any number.
unset HOPDIR_TIMEOUT HOPDIR_EXCLUDE HOPDIR_ONE_FILE_SYSTEM

daemons=()
stop_mounts() {
  local pid m
  for pid in "${daemons[@]}"; do kill -9 "$pid" 2>/dev/null; done
  for m in /sys/fs/fuse/connections/*/abort; do [ -e "$m" ] && echo 1 >"$m" 2>/dev/null; done
  wait 2>/dev/null
  while read -r m; do umount -l "$m" 2>/dev/null; done < <(awk '$9 == "fuse.hopdirtest" {print $5}' /proc/self/mountinfo)
  umount -l "$work" 2>/dev/null
  cleanup
}
trap stop_mounts EXIT

# A tmpfs lists in an order set by creation alone, whatever the names.
mount -t tmpfs hopdir-test "$work" || skip "tmpfs cannot be mounted here"
cd "$work" || exit 1
top=$(pwd -P)

# serve MOUNTPOINT SOURCE MODE: mounts testfs there and waits until it is.
serve() {
  mkdir -p "$1"
  "$testfs" "$2" "$1" "$3" 2>>"$work/testfs.log" &
  daemons+=($!)
  local i
  for i in $(seq 100); do
    grep -q " $(realpath "$1") .* fuse.hopdirtest " /proc/self/mountinfo && return
    sleep 0.05
  done
  echo "FAIL: testfs did not mount on $1"
  exit 1
}

# twins DIR: DIR/alpha_dead listed before DIR/alpha_live, which holds x.
twins() {
  mkdir -p "$1/alpha_dead" "$1/alpha_live/x"
  if [ "$(first_listed "$1" alpha_dead alpha_live)" != alpha_dead ]; then
    rm -r "$1/alpha_dead" "$1/alpha_live"
    mkdir -p "$1/alpha_live/x" "$1/alpha_dead"
  fi
}

mkdir -p src/inner/x src/deep/a/b/c
twins t
serve t/alpha_dead src "dead:all"
# Each kind of call that may never be answered, on a mount of its own.
for op in opendir readdir getattr; do
  twins "$op"
  serve "$op/alpha_dead" src "dead:$op"
done
twins stale
serve stale/alpha_dead src live
kill -9 "${daemons[-1]}"
wait "${daemons[-1]}" 2>/dev/null
# A link into the dead mount ranks before a folder that holds the answer.
mkdir -p u/zal/x && ln -s "$top/t/alpha_dead" u/alink
# Slow, but each call answered well within the deadline.
serve slow src "slow:150"
# A tree wide enough for workers to start, with a dead mount deep in it and
# the answer after it, ranked behind it ("q" later in the name).
for i in $(seq 1 30); do mkdir -p "w/p$i/qa/r" "w/p$i/qb"; done
serve w/p3/qa/r src "dead:all"
mkdir -p w/p3/xqa/rr/end
# The answer ranks before a dead mount that a worker is handed at once, and
# takes long enough to reach (on a slow mount) for the worker to be stuck.
mkdir -p ahead src1/x
serve ahead/a1 src1 "slow:150"
serve ahead/ba src "dead:all"

notice() { printf 'hopdir: %s: no answer in 1 s; skipped\n' "$top/$1"; }
stale_notice="hopdir: $top/stale/alpha_dead: Transport endpoint is not connected; skipped"

# name | code | stdout | stderr | environment | arguments; "\n" ends a line.
while IFS='|' read -r name code want_out want_err envs args; do
  read -r -a argv <<<"$args"
  envv=()
  [ "$envs" = - ] || read -r -a envv <<<"$envs"
  # The hang guard: a run that does not end in 6 s is killed (exit 137).
  printf -v want_out '%b' "$want_out"
  printf -v want_err '%b' "$want_err"
  check "$name" "$code" "$want_out" "$want_err" env "${envv[@]}" timeout -s KILL 6 "$bin" "${argv[@]}"
done <<EOF_CASES
the dead mount tried first, its live twin after|0|cd $top/t/alpha_live/x|$(notice t/alpha_dead)\n|-|-C t alph x
not found past a dead mount|1||$(notice t/alpha_dead)\n$NOT_FOUND Nothing in $top/t/alpha_live matches "nothing".|-|-C t alph nothing
--list past a dead mount|0|$top/t/alpha_live/x\n|$(notice t/alpha_dead)\n|-|--list -C t alph x
--list of the mount point itself|0|$top/t/alpha_live\n|$(notice t/alpha_dead)\n|-|--list -C t alph
dead on open|0|cd $top/opendir/alpha_live/x|$(notice opendir/alpha_dead)\n|-|-C opendir alph x
dead on listing|0|cd $top/readdir/alpha_live/x|$(notice readdir/alpha_dead)\n|-|-C readdir alph x
dead on the root's attributes|0|cd $top/getattr/alpha_live|$(notice getattr/alpha_dead)\n|-|-C getattr alph
a link into the dead mount|0|cd $top/u/zal/x|$(notice u/alink)\n|-|-C u al x
a dead mount deep in a wide tree, one thread|0|cd $top/w/p3/xqa/rr/end|$(notice w/p3/qa/r)\n|HOPDIR_THREADS=1|-C w p q r end
a dead mount deep in a wide tree, all threads|0|cd $top/w/p3/xqa/rr/end|$(notice w/p3/qa/r)\n|HOPDIR_PARALLEL_AFTER=0|-C w p q r end
a slow mount searched to its end|0|cd $top/slow/deep/a/b/c||-|-C slow dee a b c
a stale mount|0|cd $top/stale/alpha_live/x|$stale_notice\n|-|-C stale alph x
a stale mount, --list|0|$top/stale/alpha_live/x\n|$stale_notice\n|-|-l -C stale alph x
the answer written, a worker stuck ahead is not waited for|0|cd $top/ahead/a1/x||HOPDIR_PARALLEL_AFTER=0 HOPDIR_TIMEOUT=30|-C ahead a x
--one-file-system knows the mount point without entering it|0|cd $top/t/alpha_live/x||-|--one-file-system -C t alph x
--one-file-system, no guess from inside it, the guard off|1||$NOT_FOUND Nothing in $top/t matches "alpah". Did you mean "alpha_live"?|HOPDIR_TIMEOUT=0|--one-file-system -C t alpah x
--one-file-system, the guard off|0|cd $top/t/alpha_live/x||HOPDIR_TIMEOUT=0|--one-file-system -C t alph x
a longer deadline|0|cd $top/t/alpha_live/x|hopdir: $top/t/alpha_dead: no answer in 2 s; skipped\n|HOPDIR_TIMEOUT=2|-C t alph x
EOF_CASES

# Where the kernel has no openat2 (strace makes it fail with ENOSYS in
# hopdir; not in the helper, which strace would then wait for as it waits
# on the dead mount), the mount table alone tells where mounts are.
if command -v strace >/dev/null; then
  # LeakSanitizer cannot run under ptrace.
  no_openat2=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    strace -qq -o /dev/null -e trace=openat2 -e inject=openat2:error=ENOSYS)
  while IFS='|' read -r name code want_out want_err args; do
    read -r -a argv <<<"$args"
    printf -v want_out '%b' "$want_out"
    printf -v want_err '%b' "$want_err"
    check "without openat2: $name" "$code" "$want_out" "$want_err" \
      timeout -s KILL 6 "${no_openat2[@]}" "$bin" "${argv[@]}"
  done <<EOF_CASES
the dead mount tried first|0|cd $top/t/alpha_live/x|$(notice t/alpha_dead)\n|-C t alph x
a link into the dead mount|0|cd $top/u/zal/x|$(notice u/alink)\n|-C u al x
a slow mount searched to its end|0|cd $top/slow/deep/a/b/c||-C slow dee a b c
a stale mount|0|cd $top/stale/alpha_live/x|$stale_notice\n|-C stale alph x
--one-file-system|0|cd $top/t/alpha_live/x||--one-file-system -C t alph x
EOF_CASES
else
  echo "FAIL: strace is missing"
  failures=$((failures + 1))
fi

# c DIR FRAGMENT in bash, through the dead mount: the shell is back at once,
# in the right folder, under its strict mode and with a home of its own.
mkdir -p home
(
  cd "$work" || exit 1
  HOME=$work/home PATH="$(dirname "$bin"):$PATH" timeout -s KILL 6 bash --norc --noprofile -c \
    'set -eu; eval "$(hopdir --init bash)"; c ./t alph x; pwd' </dev/null >"$work/out" 2>"$work/err"
  echo $? >"$work/rc"
)
verify "c DIR FRAGMENT in bash, past a dead mount" 0 "$(cat "$work/rc")" "$work/out" \
  "$top/t/alpha_live/x
" "$work/err" "$(notice t/alpha_dead)
"

# Ctrl-C on a real terminal (tmux) ends a search that waits on a dead
# mount, at once: the shell's prompt is back with exit code 130 (shown
# plus 1000, not to be confused with the command line typed).
if command -v tmux >/dev/null; then
  sock=$work/tmux.sock
  tmux -S "$sock" -f /dev/null new-session -d -x 150 -y 20 \
    "env -i HOME=$work/home PATH=$PATH TERM=screen PS1='$ ' HOPDIR_TIMEOUT=60 bash --norc --noprofile"
  tmux -S "$sock" send-keys "cd $work && $bin -C t alph x" Enter
  sleep 1.5
  # Still at work: one prompt only, the one the search was typed at.
  prompts=$(tmux -S "$sock" capture-pane -p | grep -c '^\$ ')
  tmux -S "$sock" send-keys C-c
  tmux -S "$sock" send-keys "echo \"rc=\$((\$? + 1000))\"" Enter
  for _ in $(seq 40); do
    pane=$(tmux -S "$sock" capture-pane -p)
    [[ $pane == *rc=1130* ]] && break
    sleep 0.1
  done
  tmux -S "$sock" kill-server 2>/dev/null
  if [ "$prompts" != 1 ]; then
    echo "FAIL: Ctrl-C: the search had ended before it: [$pane]"
    failures=$((failures + 1))
  elif [[ $pane != *rc=1130* ]]; then
    echo "FAIL: Ctrl-C did not end the search: [$pane]"
    failures=$((failures + 1))
  else
    echo "ok: Ctrl-C on a terminal ends a search stuck on a dead mount"
  fi
else
  echo "FAIL: tmux is missing"
  failures=$((failures + 1))
fi

finish
