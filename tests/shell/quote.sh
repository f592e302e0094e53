#!/usr/bin/env bash
# The quoting that the key and the completion put on the line: every
# hostile name of tree.sh (and a line feed, a C1 control, a name that is
# UTF-8 and one that is not), as hopdir --typed key-put writes it for bash,
# zsh and fish, read back by that real shell, must give the name byte for
# byte; in the C locale and in a UTF-8 one where there is one. And the
# reading: a folder of each name, written by each of the shell's own
# quotings with a fragment behind it, must be what hopdir --typed key
# reads and searches below. Run as:
# quote.sh HOPDIR SOURCE-DIR. Skips (tests/skip.sh) the shells that are
# missing, after running the rest.
set -u
hopdir=$1
src=$2
fails=0
skipped=''
# shellcheck source=/dev/null
source "$src/tests/skip.sh"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/.config XDG_DATA_HOME=$tmp/.local/share
unset ENV BASH_ENV

mkdir "$tmp/names" && mapfile -t names < <(sh "$src/tests/shell/tree.sh" "$tmp/names") || exit 1
nl='
'
names+=("nl$nl" "em${nl}bed" "$nl" 'é' "$(printf 'c1\302\205')" "it's" 'a=~nouser' '#x' '=x')
locales=(C)
if utf8=$(locale -a 2>/dev/null | grep -i -x -m 1 'c\.utf-\?8'); then
  locales+=("${utf8}")
fi

for shell in bash zsh fish; do
  if ! command -v "$shell" >/dev/null 2>&1; then
    skipped="$skipped $shell"
    continue
  fi
  case $shell in
    fish) print='printf %s ' ;;
    zsh) print='print -rn -- ' ;;
    *) print='printf %s ' ;;
  esac
  for locale in "${locales[@]}"; do
    for name in "${names[@]}"; do
      path=/$name
      mapfile -d '' -t line < <("$hopdir" --typed key-put "$shell" x '' "$path")
      quoted=${line[0]-}
      quoted=${quoted%/}
      if [ -z "$quoted" ]; then
        fail_name=$(printf '%s' "$name" | od -An -c)
        printf 'FAIL: %s: no line for [%s]\n' "$shell" "$fail_name" >&2
        fails=$((fails + 1))
        continue
      fi
      LC_ALL=$locale "$shell" -c "$print$quoted" >"$tmp/got" 2>"$tmp/err"
      printf '%s' "$path" >"$tmp/want"
      if ! cmp -s "$tmp/got" "$tmp/want"; then
        printf 'FAIL: %s (%s): %s read back as [%s], not [%s]: %s\n' "$shell" "$locale" \
          "$(printf '%s' "$quoted" | od -An -c)" "$(od -An -c <"$tmp/got")" \
          "$(od -An -c <"$tmp/want")" "$(cat "$tmp/err")" >&2
        fails=$((fails + 1))
      fi
    done
  done
done

# The shell's own quotings of WORD, each NUL-ended (fish's escape every
# line feed). The code is in single quotes, for the shell under test:
# shellcheck disable=SC2016
quotings() {
  case $1 in
    bash) bash -c 'printf "%q\0" "$1"; printf "%s\0" "${1@Q}"' _ "$2" ;;
    zsh) zsh -c 'print -rN -- ${(q)1} ${(qq)1} ${(qqq)1} ${(qqqq)1} ${(q-)1}' _ "$2" ;;
    fish) fish -c 'string escape -- $argv[1]; string escape --no-quoted -- $argv[1]' "$2" |
      tr '\n' '\0' ;;
    *) ;;
  esac
}
i=0
for name in "${names[@]}"; do
  i=$((i + 1))
  mkdir -p "$tmp/t/$i/_z$name/sub" || exit 1
done
for shell in bash zsh fish; do
  command -v "$shell" >/dev/null 2>&1 || continue
  i=0
  for name in "${names[@]}"; do
    i=$((i + 1))
    dir=$tmp/t/$i/_z$name/
    mapfile -d '' -t forms < <(quotings "$shell" "$dir")
    for form in "${forms[@]}"; do
      # (fish hands hopdir the token alone.)
      before='x '
      [ "$shell" = fish ] && before=''
      mapfile -d '' -t line < <("$hopdir" --typed key "$shell" "$before${form}su" '' 2>"$tmp/err")
      quoted=${line[0]-}
      quoted=${quoted#"$before"}
      got=$(LC_ALL=C "$shell" -c "$print${quoted%/}" 2>&1; printf .)
      if [ "${got%.}" != "${dir}sub" ]; then
        printf 'FAIL: %s: [%s] read as [%s]: %s\n' "$shell" "$(printf '%s' "$form" | od -An -c)" \
          "$(printf '%s' "${got%.}" | od -An -c)" "$(cat "$tmp/err")" >&2
        fails=$((fails + 1))
      fi
    done
  done
done

[ "$fails" -eq 0 ] || exit 1
[ -z "$skipped" ] || skip "not installed:$skipped"
