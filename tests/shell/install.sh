#!/usr/bin/env bash
# What an install puts where, and that it says so: installs the build into
# a staging folder (DESTDIR) and checks that the shell files' set-up
# comments and the man page name the prefix the build was configured with
# (the help names no place: its start-up lines use --init), and that the
# start-up line of hopdir.sh works from there, bash's and zsh's completion
# read from beside it.
# Run as: install.sh HOPDIR BUILD-DIR PREFIX.
set -u
hopdir=$1
build=$2
prefix=$3
share=$prefix/share/hopdir
fails=0
fail() {
  printf 'FAIL: %s\n' "$1" >&2
  fails=$((fails + 1))
}

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
DESTDIR=$tmp/root cmake --install "$build" >/dev/null || exit 1
staged=$tmp/root$share

help=$("$hopdir" --help)
# The line is the help's text:
# shellcheck disable=SC2016
case $help in
  *share/hopdir*) fail "hopdir --help names a place: [$help]" ;;
  *'eval "$(hopdir --init bash)"'*) ;;
  *) fail "hopdir --help shows no start-up line: [$help]" ;;
esac
for file in hopdir-complete.bash hopdir-complete.zsh; do
  [ -f "$staged/$file" ] || fail "no $share/$file"
done
for file in hopdir.sh hopdir.fish hopdir.tcsh hopdir.elv hopdir.xsh hopdir.nu hopdir-keys.bash \
  hopdir-keys.zsh; do
  if [ ! -f "$staged/$file" ]; then
    fail "no $share/$file"
  elif ! grep -q -F "$share/$file" "$staged/$file" || grep -q '@HOPDIR' "$staged/$file"; then
    fail "$file does not name $share/$file"
  fi
done
man=$(zcat "$tmp/root$prefix/share/man/man1/hopdir.1.gz") || fail "no man page"
case $man in
  *"$share/hopdir.sh"*) ;;
  *) fail "the man page does not name $share" ;;
esac

# The start-up line of hopdir.sh, with the staging folder in front.
mkdir -p "$tmp/tree/abcdef/ghijklm" || exit 1
line=$(sed -n 's/^#   \(\. .*\)$/\1/p' "$staged/hopdir.sh")
want="$(cd "$tmp/tree/abcdef/ghijklm" && pwd -P)"
# shellcheck disable=SC2016
got=$(cd "$tmp/tree" && PATH="$(dirname "$hopdir"):$PATH" bash -c \
  "${line/"$share"/"$staged"}"'; complete -p c; c .ab gh && pwd -P' 2>&1)
[ "$got" = "complete -o nosort -F _hopdir_complete c
$want" ] || fail "[$line] from the staging folder, in bash: [$got]"
if command -v zsh >/dev/null 2>&1; then
  # shellcheck disable=SC2016
  got=$(cd "$tmp/tree" && PATH="$(dirname "$hopdir"):$PATH" zsh -f -c \
    'autoload -Uz compinit; compinit -u -D; '"${line/"$share"/"$staged"}"'; print -r -- $_comps[c]; c .ab gh && pwd -P' 2>&1)
  [ "$got" = "_hopdir_complete
$want" ] || fail "[$line] from the staging folder, in zsh: [$got]"
fi
[ "$fails" -eq 0 ]
