#!/usr/bin/env bash
# What an install puts where, and that it says so: installs the build into
# a staging folder (DESTDIR) and checks that the shell files' set-up
# comments and the man page name the prefix the build was configured with
# (the help names no place: its start-up lines use --init), and that the
# start-up line of hopdir.sh works from there, bash's and zsh's completion
# read from beside it.
# Run as: install.sh HOPDIR BUILD-DIR PREFIX.
set -u
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd) || exit 1
# shellcheck source=tests/shell/manifest.sh
source "$src/tests/shell/manifest.sh"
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
# Every file shells.txt installs into share/hopdir, and nothing else; a
# file whose source names its place (its first part's, for one made of
# parts) names it as installed.
want_files=()
installed() {
  local entry file first
  for entry in $5; do
    case $entry in bin:*) continue ;; esac
    file=${entry%%=*} first=${entry#*=}
    first=${first%%+*}
    want_files+=("$file")
    if [ ! -f "$staged/$file" ]; then
      fail "no $share/$file"
    elif grep -q '@HOPDIR' "$staged/$file"; then
      fail "$file keeps a placeholder"
    elif grep -q -F '@HOPDIR_SHARE_DIR@' "$src/shell/$first" &&
      ! grep -q -F "$share/$file" "$staged/$file"; then
      fail "$file does not name $share/$file"
    fi
  done
}
each_shell installed
got=$(cd "$staged" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$(printf '%s\n' "${want_files[@]}" | LC_ALL=C sort -u)" ] ||
  fail "$share holds [$got], not what shells.txt installs"
man=$(zcat "$tmp/root$prefix/share/man/man1/hopdir.1.gz") || fail "no man page"
case $man in
  *"$share/hopdir.sh"*) ;;
  *) fail "the man page does not name $share" ;;
esac

# docs/install.md's table of start-up lines has a row for every shell whose
# files go to share/hopdir, under its name or one of its aliases.
startup=$(sed -n '/^| shell | file | line |$/,/^$/s/^| \([^|]*\) |.*/\1/p' "$src/docs/install.md" | tr -s ', ' '\n')
documented() {
  local word
  case $5 in bin:*) return 0 ;; esac
  for word in $1 $2; do
    grep -q -x -F -e "$word" <<<"$startup" && return 0
  done
  fail "docs/install.md has no start-up line for $1"
}
each_shell documented
# docs/shells.md names each shell npm brings at the version CI installs.
for package in $(every npm); do
  grep -q -F -e "$package" "$src/docs/shells.md" || fail "docs/shells.md does not name $package"
done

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
