#!/usr/bin/env bash
# Where the text goes: messages to the terminal (or standard error without
# one), never to standard output; a failed write of the result is an error.
source "$(dirname "$0")/lib.sh"

cd "$work" || exit 1
top=$(pwd -P)
mkdir -p tree/only

# usage_from FILE: the banner and usage bytes, taking the banner's wording
# (which is free) from the first line of FILE; only its line end is fixed.
# A trailing "end" keeps $(...) from eating the final line feed.
usage_from() {
  local banner
  banner=$(head -n 1 "$1")
  [ -n "$banner" ] || banner="(a banner line)"
  printf '%s\n\r%s\nend' "$banner" "$USAGE"
}

# on_tty NAME CODE WANT_TTY WANT_OUT REDIRECTIONS ARGS...: runs hopdir in
# tree/ on a fresh pseudo-terminal, output translation off so that bytes
# arrive as written, with the shell redirections given. Standard output and
# standard error go to files; standard error must stay empty.
on_tty() {
  local name=$1 code=$2 want=$3 want_out=$4 redirect=$5 rc
  shift 5
  rm -f "$work/out" "$work/err" && touch "$work/out" "$work/err"
  SHELL=/bin/bash script -qec "stty -onlcr; cd tree && $(printf '%q ' "$bin" "$@") $redirect" \
    /dev/null </dev/null >"$work/tty"
  rc=$?
  [ "$want" = usage ] && want=$(usage_from "$work/tty") && want=${want%end}
  verify "terminal: $name" "$code" "$rc" "$work/tty" "$want" "$work/out" "$want_out" \
    "$work/err" ""
}

files='>"$OLDPWD/out" 2>"$OLDPWD/err"'
away='>"$OLDPWD/out" 2>/dev/null'
found="cd $top/tree/only"
if ! SHELL=/bin/bash script -qec true /dev/null </dev/null >/dev/null 2>&1; then
  skip_cases "the terminal cases: script cannot open a pseudo-terminal here" ||
    failures=$((failures + 1))
else
  on_tty "usage" 1 usage "" "$files"
  on_tty "usage, standard error away" 1 usage "" "$away"
  on_tty "not found" 1 "$NOT_FOUND" "" "$files" .zz
  on_tty "not found, standard error away" 1 "$NOT_FOUND" "" "$away" .zz
  on_tty "separator" 1 "$SEPARATOR" "" "$files" 'a\b'
  on_tty "separator, standard error away" 1 "$SEPARATOR" "" "$away" 'a\b'
  on_tty "the result goes to standard output alone" 0 "" "$found" "$files" .on
  # A folder named to set the window title and clear the screen: the
  # terminal gets the escapes shown, standard output the name as it is.
  hostile=$(printf 'documents\033]0;HACKED\007\033[2J')
  mkdir "tree/$hostile"
  on_tty "a name's control bytes, shown" 1 \
    "$NOT_FOUND Nothing in $top/tree matches \"dcuments\". Did you mean \"documents\\x1b]0;HACKED\\x07\\x1b[2J\"?" \
    "" "$files" .dcuments
  on_tty "a name, byte for byte on standard output" 0 "" "cd $top/tree/$hostile" "$files" .docum
  rmdir "tree/$hostile"
  # The terminal must not take over a closed standard output.
  on_tty "all standard descriptors closed" 1 \
    "hopdir: write to standard output: Bad file descriptor" "" '>&- 2>&- <&-' .on
fi

# Without a controlling terminal, messages go to standard error.
cd tree || exit 1
check "no terminal: not found" 1 "" "$NOT_FOUND" "$bin" .zz
check "no terminal: separator" 1 "" "$SEPARATOR" "$bin" a/b
check "no terminal: result" 0 "$found" "" "$bin" .on
setsid -w "$bin" </dev/null >"$work/out" 2>"$work/err"
rc=$? want=$(usage_from "$work/err")
verify "no terminal: usage" 1 $rc "$work/out" "" "$work/err" "${want%end}"

# A result that cannot be written is a failure that names the write.
write_failed="hopdir: write to standard output:"
setsid -w "$bin" .on </dev/null >/dev/full 2>"$work/err"
verify "full device" 1 $? "$work/err" "$write_failed No space left on device"
setsid -w "$bin" .on </dev/null >&- 2>"$work/err"
verify "closed standard output" 1 $? "$work/err" "$write_failed Bad file descriptor"
# A pipe whose reader is gone, without a race: open both ends of a fifo,
# then a write end, then close the reading one.
mkfifo "$work/fifo"
exec 3<>"$work/fifo" 4>"$work/fifo" 3<&-
setsid -w "$bin" .on </dev/null >&4 2>"$work/err"
verify "closed pipe" 1 $? "$work/err" "$write_failed Broken pipe"
exec 4>&-

# A full standard output in non-blocking mode is waited for, not an error;
# the reader drains it a second later and gets the whole result.
if [ ! -x "$helper" ]; then
  echo "note: the helper was not given; full pipe and empty argv skipped"
else
  setsid -w "$helper" stdout-full "$bin" .on </dev/null >"$work/out" 2>"$work/err"
  verify "full non-blocking pipe" 0 $? "$work/out" "$found" "$work/err" ""
  # No arguments at all, not even the program's name: the usage, no crash.
  [ "$("$helper" no-argv "$helper" 2>/dev/null)" = "argc 0" ] ||
    echo "note: this kernel passes an empty argument for an empty argv"
  setsid -w "$helper" no-argv "$bin" </dev/null >"$work/out" 2>"$work/err"
  rc=$? want=$(usage_from "$work/err")
  verify "empty argument vector" 1 $rc "$work/out" "" "$work/err" "${want%end}"
fi
cd "$work" || exit 1

finish
