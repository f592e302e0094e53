# Makes the tree of hostile folder names under $1 for the c tests of every
# shell (sh tree.sh ROOT), and prints the names without a line feed, one a
# line, for those tests to read: a line feed in a name cannot be written
# the same way in every shell, so each test names the two with one itself
# (nl and em, each a line feed, then bed). The names hurt when output is
# evaluated, split, globbed or stripped; there is a command substitution
# for each shell's syntax. Each name's folder holds a folder inner, for
# the cases that search below it; "lvl one" also holds "tab<TAB>x" and a
# file, "file". A folder "~" (with inner) is not among the names printed:
# it is there for the cases that tell a "~" that is the home folder from
# one that is that folder.
# The names are meant literally:
# shellcheck disable=SC2016
root=$1
nl='
'
set -- \
  '$(touch canary)' '`touch canary`' '(touch canary)' '@(touch canary)' \
  '!(touch canary)' '{touch canary}' 'a;b' 'a|b' '*' 'x[ab]?' '~user' \
  'back\slash' "q'u\"o te" "$(printf 'esc\033[1m')" "$(printf 'bad\377\376')" \
  ' lead  trail ' '-n' 'lvl one' 'per%cent' 'ex!cl'
for name in "$@" "nl$nl" "em${nl}bed"; do mkdir "$root/$name" "$root/$name/inner" || exit 1; done
mkdir "$root/lvl one/tab	x" "$root/~" "$root/~/inner" || exit 1
: >"$root/lvl one/file" || exit 1
printf '%s\n' "$@"
