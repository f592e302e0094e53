#!/usr/bin/env bash
# Runs the c function's cases in one shell: run.sh SHELL HOPDIR SOURCE-DIR.
# Exits with 77, which the test registration counts as a skip, when that
# shell is not installed.
set -u
shell=$1
hopdir=$2
src=$3

if ! command -v "$shell" >/dev/null 2>&1; then
  echo "skipped: $shell is not installed"
  exit 77
fi
PATH="$(dirname "$hopdir"):$PATH"
export PATH

# The calls are for the shell under test to expand.
# shellcheck disable=SC2016
if [ "$shell" = fish ]; then
  fn=$src/shell/hopdir.fish
  cases=$src/tests/shell/cases.fish
  call='source $argv[1]; c .zzz; printf " rc=%s" $status'
else
  fn=$src/shell/hopdir.sh
  cases=$src/tests/shell/cases.sh
  call='. "$1"; c .zzz; printf " rc=%s" "$?"'
fi

# No controlling terminal: hopdir's messages, and the line end after them,
# go to standard error, where the cases can see them.
setsid -w "$shell" "$cases" "$fn" </dev/null || exit 1

# On a terminal both go to the terminal, not to standard error.
empty=$(mktemp -d) || exit 1
trap 'rm -rf "$empty"' EXIT
printf '%s\n' "$call" >"$empty/call"
if ! SHELL=/bin/sh script -qec true /dev/null </dev/null >/dev/null 2>&1; then
  echo "no pseudo-terminal here: the terminal case is left out"
  exit 0
fi
seen=$(cd "$empty" &&
  SHELL=/bin/sh script -qec "$shell '$empty/call' '$fn' 2>'$empty/err'" /dev/null </dev/null)
want=$'Sorry, similar names not found. Nothing in '"$empty"$' matches "zzz".\r\n rc=1'
if [ "$seen" != "$want" ] || [ -s "$empty/err" ]; then
  printf 'FAIL: on a terminal, c .zzz showed [%q] and wrote %s bytes to standard error\n' \
    "$seen" "$(wc -c <"$empty/err")"
  exit 1
fi
