# Makes the tree of hostile folder names under $1 for the c tests of the
# shells that are not sh (sh tree.sh ROOT), and prints the names without a
# line feed, one a line, for those tests to read: a line feed in a name
# cannot be written the same way in every shell, so each test names the two
# with one itself. The names hurt when output is evaluated, split, globbed
# or stripped; there is a command substitution for each shell's syntax.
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
for name; do mkdir "$root/$name" || exit 1; done
mkdir "$root/lvl one/tab	x" "$root/nl$nl" "$root/em${nl}bed" || exit 1
printf '%s\n' "$@"
