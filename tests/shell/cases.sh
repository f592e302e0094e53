# The c function in a real sh-family shell (bash, zsh, dash, ksh, mksh) on
# folders with hostile names. Run as: SHELL cases.sh FUNCTION-FILE, with
# hopdir on PATH and no controlling terminal, so that hopdir's messages and
# the function's line end both reach standard error.
# Names are meant literally, the stand-in cd is called through an alias,
# and bash needs shopt to expand that alias:
# shellcheck disable=SC2015,SC2016,SC2317,SC3044

fnfile=$1
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
root=$tmp/tree
mkdir "$root" "$tmp/stub" "$tmp/decoy" || exit 1
root=$(cd "$root" && pwd -P) || exit 1
fails=0
rc=0 got='' name='' want='' text='' saved='' opts=''

fail() {
  printf 'FAIL: %s\n' "$1" >&2
  fails=$((fails + 1))
}

# The physical working directory, trailing newlines included.
here() {
  got=$(pwd -P; printf x)
  got=${got%?x}
}

# File contents, trailing newlines included.
slurp() {
  text=$(cat "$1"; printf x)
  text=${text%x}
}

# Runs c "$@" from the tree's top: its exit code in rc, its output in
# $tmp/out and $tmp/err, and where it left the shell in got.
try_c() {
  cd "$root" || exit 1
  c "$@" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  here
}

# c "$@" from the tree's top must land in $root/$name, print nothing, and
# cd - must go back.
reach() {
  name=$1
  shift
  try_c "$@"
  [ "$rc" -eq 0 ] || fail "c $*: exit code $rc"
  [ "$got" = "$root/$name" ] || fail "c $*: in [$got], not in [$root/$name]"
  [ -s "$tmp/out" ] && fail "c $*: printed something"
  [ -s "$tmp/err" ] && fail "c $*: wrote to standard error"
  cd - >/dev/null || fail "c $*: cd - failed"
  here
  [ "$got" = "$root" ] || fail "c $*: cd - went to [$got]"
}

# c "$@" must fail with exit code $1 and leave the directory alone.
refuse() {
  want=$1
  shift
  try_c "$@"
  [ "$rc" -eq "$want" ] || fail "c $*: exit code $rc, not $want"
  [ "$got" = "$root" ] || fail "c $*: moved to [$got]"
  [ -s "$tmp/out" ] && fail "c $*: printed something"
}

# Names that hurt when output is evaluated, split, globbed or stripped.
nl='
'
esc=$(printf 'esc\033[1m')
bad=$(printf 'bad\377\376')
set -- \
  '$(touch canary)' '`touch canary`' 'a;b' '*' 'x[ab]?' "nl$nl" \
  "em${nl}bed" 'back\slash' "q'u\"o te" "$esc" "$bad" \
  ' lead  trail ' '-n' 'lvl one'
for name; do mkdir "$root/$name" || fail "mkdir [$name]"; done
mkdir "$root/lvl one/tab	x" || fail "mkdir tab"

# A user's own cd, as a function and as an alias, and a CDPATH, all set
# before the function file is read, must change nothing.
cd "$root" || exit 1
CDPATH=$tmp/decoy
export CDPATH
cd() { : >"$tmp/hijacked-function"; }
alias cd=': >"$tmp/hijacked-alias";'
[ -z "${BASH_VERSION-}" ] || shopt -s expand_aliases

# Names only; mksh's KSH_MATCH, like $_, follows every pattern match.
vars() {
  set | LC_ALL=C sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)=.*/\1/p' | LC_ALL=C sort -u |
    grep -v -x -e OLDPWD -e PWD -e _ -e LINENO -e RANDOM -e SECONDS -e KSH_MATCH
}
vars >"$tmp/vars-before"
opts="$-$(set -o)"

# shellcheck disable=SC1090
. "$fnfile"

c '.a;b' >"$tmp/out"
rc=$?
here
unalias cd
unset -f cd
[ "$rc" -eq 0 ] && [ "$got" = "$root/a;b" ] || fail "with a user's cd: exit code $rc, in [$got]"
[ -s "$tmp/out" ] && fail "with a user's cd: printed something"
[ -e "$tmp/hijacked-function" ] && fail "the user's cd function ran"
[ -e "$tmp/hijacked-alias" ] && fail "the user's cd alias ran"

# Each name is passed whole as the fragment, except the backslash one:
# hopdir refuses separators in fragments.
for name; do
  if [ "$name" = 'back\slash' ]; then
    reach "$name" .back
  else
    reach "$name" ".$name"
  fi
done
reach "lvl one/tab	x" .lvl 'tab	'

[ -n "$(find "$tmp" -name 'canary*')" ] && fail "a name ran as a command"
[ "$CDPATH" = "$tmp/decoy" ] || fail "CDPATH changed to [$CDPATH]"

# A failed search: exit code 1, and the message's line is ended once.
refuse 1 .zzz
slurp "$tmp/err"
case $text in
  "Sorry, similar names not found. Nothing in "*' matches "zzz".'"$nl") ;;
  *) fail "c .zzz: standard error [$text]" ;;
esac
refuse 1 'ab/cd'
# Without fragments the usage line already ends its line.
refuse 1
slurp "$tmp/err"
[ "${text%"$nl"}" != "$text" ] && [ "${text%"$nl$nl"}" = "$text" ] ||
  fail "c: usage ends [$text]"

# Output that breaks the contract, and a cd that fails, from a stand-in.
printf '#!/bin/sh\nprintf %%s "$STUB_OUT"\nexit "$STUB_RC"\n' >"$tmp/stub/hopdir"
chmod +x "$tmp/stub/hopdir"
saved=$PATH
PATH=$tmp/stub:$PATH
export STUB_OUT STUB_RC
STUB_RC=0
for STUB_OUT in "cd $root/missing" 'cd a;b' "ls $root/a;b" ''; do
  refuse 1 x
done
STUB_OUT='' STUB_RC=3
refuse 3 x
# A caller's set -e must not cut the function short.
(set -e; c x) 2>"$tmp/err"
rc=$?
[ "$rc" -eq 3 ] && ! [ -s "$tmp/err" ] || fail "c x under set -e: exit code $rc"
PATH=$saved
unset STUB_OUT STUB_RC

vars >"$tmp/vars-after"
diff "$tmp/vars-before" "$tmp/vars-after" >&2 || fail "variables came or went"
[ "$-$(set -o)" = "$opts" ] || fail "options changed"

[ "$fails" -eq 0 ]
