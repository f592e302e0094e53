#!/usr/bin/env bash
# Loads the functions under each strict mode a shell has and uses them
# there: loading never fails nor ends the shell, and c and ci work as
# without the mode. Run as: strict.sh SHELL FUNCTION-FILE, with hopdir on
# PATH. Each case is a script of its own: the mode, the start-up line, then
# calls whose results it prints, one a line, for comparison with what they
# must print.
set -u
shell=$1
fnfile=$2
termpy=${3-}
fails=0

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tree/abcdef/ghijklm" "$tmp/bin" || exit 1
tree=$(cd "$tmp/tree" && pwd -P) || exit 1
# Without fzf: ci takes a single path without asking, and needs no
# terminal. tcsh runs seq, printf and pwd.
for tool in hopdir awk seq printf pwd "$shell"; do
  ln -s "$(type -P "$tool")" "$tmp/bin/" || exit 1
done

# run NAME WANT SCRIPT ARGS...: runs SCRIPT in the shell under test with no
# terminal and no input; it must print WANT and exit 0.
run() {
  local name=$1 want=$2 script=$3 got
  shift 3
  got=$(cd "$tree" && setsid -w env PATH="$tmp/bin" "$@" "$script" 2>&1 </dev/null)
  local rc=$?
  if [ "$rc" -ne 0 ] || [ "$got" != "$want" ]; then
    printf 'FAIL: %s %s: exit code %s, printed:\n%s\nnot:\n%s\n' "$shell" "$name" "$rc" "$got" "$want" >&2
    fails=$((fails + 1))
  fi
}

# The calls, in sh: a jump, a path, an option, a failed search (its exit
# code, the shell living on), ci with its one path. They run in a
# condition only where they must fail; the rest run bare, where a strict
# mode acts on every command inside the functions.
# shellcheck disable=SC2016
sh_calls='echo loaded
c .ab gh
pwd -P
cd ..
c "$PWD/ghijklm"
pwd -P
c --version >/dev/null
echo option
rc=0
c .zzz 2>/dev/null || rc=$?
echo "failed $rc"
cd ../..
ci .ab
pwd -P'
sh_want="loaded
$tree/abcdef/ghijklm
$tree/abcdef/ghijklm
option
failed 1
$tree/abcdef"

# bash's completion as bash calls it: the list for c's only argument, the
# line it sets after a fragment, and nothing found.
# shellcheck disable=SC2016
bash_calls='COMP_WORDS=(c .ab); COMP_CWORD=1
_hopdir_complete c .ab c
printf "%s\n" "${COMPREPLY[@]}"
COMP_WORDS=(c .ab g); COMP_CWORD=2
_hopdir_complete c g .ab
echo "$_hopdir_line"
COMP_WORDS=(c .zzz ""); COMP_CWORD=2
_hopdir_complete c "" .zzz 2>/dev/null
echo "none: ${COMPREPLY[*]-}"'
bash_want="$(printf '%q' "$tree/abcdef")
c $(printf '%q' "$tree/abcdef/ghijklm")
none: "
case $shell in
  bash) modes=('set -e' 'set -u' 'set -eu' 'set -euo pipefail') ;;
  # zsh also with compinit loaded, where the file registers its completion.
  zsh) modes=('set -e' 'set -u' 'set -eu' 'setopt nounset errexit pipefail'
    "setopt nounset errexit; autoload -Uz compinit; compinit -u -D") ;;
  ksh | mksh) modes=('set -e' 'set -u' 'set -eu' 'set -euo pipefail') ;;
  dash) modes=('set -e' 'set -u' 'set -eu') ;;
  tcsh | xonsh) modes=(strict) ;;
  *) modes=() ;;
esac
for mode in "${modes[@]}"; do
  case $shell in
    tcsh)
      # -e ends the shell at the first command that fails: nothing on the
      # way to a jump does.
      printf '%s\n' "source ${fnfile@Q}" 'echo loaded' 'c .ab gh' 'pwd -P' >"$tmp/script"
      run -e "loaded
$tree/abcdef/ghijklm" "$tmp/script" tcsh -f -e
      ;;
    xonsh)
      # xonsh's own variable, for xonsh to read:
      # shellcheck disable=SC2016
      printf '%s\n' '$RAISE_SUBPROC_ERROR = True' "source ${fnfile@Q}" 'print("loaded")' \
        'c .ab gh' 'print(os.getcwd())' 'try:' '    c .zzz e>/dev/null' 'except Exception:' \
        '    print("failed")' >"$tmp/script"
      sed -i '1i import os' "$tmp/script"
      run "RAISE_SUBPROC_ERROR" "loaded
$tree/abcdef/ghijklm
failed" "$tmp/script" xonsh --no-rc
      ;;
    *)
      printf '%s\n' "$mode" ". ${fnfile@Q}" "$sh_calls" >"$tmp/script"
      want=$sh_want
      if [ "$shell" = bash ]; then
        printf '%s\n' "cd ${tree@Q}" "$bash_calls" >>"$tmp/script"
        want="$want
$bash_want"
      fi
      run "$mode" "$want" "$tmp/script" "$shell"
      ;;
  esac
done

# The names the functions work in, and those they once did: b held the
# builtin word in c, LC_ALL is set for the menu's awk, the rest are bash's
# and zsh's completion, now and before. A caller may have given any of them an attribute
# (an integer or a case-folding one mangles what is stored; an array or a
# reference stores it elsewhere; a read-only one refuses it) or a value.
# (Not path in zsh, where it is PATH.)
names='b LC_ALL cur q i REPLY frags paths w p word name _hopdir_line _hopdir_list _hopdir_list_at
  _hopdir_then _hopdir_word _hopdir_path _hopdir_i _hopdir_frags _hopdir_paths _hopdir_item
  _hopdir_rest _hopdir_char _hopdir_quote _hopdir_text'
[ "$shell" = zsh ] || names="$names path"
case $shell in
  bash) attrs=('declare -i' 'declare -u' 'declare -l' 'declare -a' 'declare -A'
    'declare -n =HOME' 'readonly =x' 'export =x') ;;
  zsh) attrs=('typeset -i' 'typeset -u' 'typeset -l' 'typeset -a' 'typeset -A' 'typeset -F'
    'typeset -L3' 'typeset -Z3' 'readonly =x' 'export =x') ;;
  ksh) attrs=('typeset -i' 'typeset -u' 'typeset -l' 'typeset -a' 'typeset -A'
    'typeset -n =HOME' 'typeset -L3' 'typeset -Z3' 'readonly =x' 'export =x') ;;
  mksh) attrs=('typeset -i' 'typeset -u' 'typeset -l' 'typeset -n =HOME' 'typeset -L3'
    'typeset -Z3' 'readonly =x' 'export =x') ;;
  dash) attrs=('readonly =x' 'export =x') ;;
  *) attrs=() ;;
esac
# attr_file ATTR: writes the commands that give every name ATTR, each in an
# eval that keeps its failure to itself ("typeset -n =HOME" gives
# NAME=HOME, "typeset -i" gives NAME).
attr_file() {
  local name
  for name in $names; do
    case $1 in
      *' ='*) printf 'eval %q 2>/dev/null\n' "${1% *} $name${1##* }" ;;
      *) printf 'eval %q 2>/dev/null\n' "$1 $name" ;;
    esac
  done >"$tmp/attrs"
}
for attr in "${attrs[@]}"; do
  attr_file "$attr"
  want=$sh_want
  printf '%s\n' ". ${tmp@Q}/attrs" ". ${fnfile@Q}" "$sh_calls" >"$tmp/script"
  if [ "$shell" = bash ]; then
    printf '%s\n' "cd ${tree@Q}" "$bash_calls" >>"$tmp/script"
    # bash cannot give a function a local of a read-only name, nor unset
    # it: the completion offers nothing then, and leaves the line alone.
    case $attr in
      readonly*) want="$want

x
none: " ;;
      *) want="$want
$bash_want" ;;
    esac
  fi
  run "$attr" "$want" "$tmp/script" "$shell"
done

# zsh's completion, typed at on a terminal, with each attribute on every
# name, and under the strict options: the only path must replace the
# fragment, or, after a blank, make the line. (With a read-only one it cannot keep its list or the line:
# then it offers nothing, zsh beeps, and Enter runs c on the line as
# typed.)
if [ "$shell" = zsh ] && [ -n "$termpy" ]; then
  mkdir "$tmp/zdot" || exit 1
  # The start-up file is zsh's to expand:
  # shellcheck disable=SC2016
  printf '%s\n' '. "$T_ATTRS"' 'PS1="P> "' 'autoload -Uz compinit' \
    'compinit -u -d "$T_TMP/zcd"' '. "$T_FN"' 'cd "$T_DIR" || exit 1' 'PATH=$T_PATH' >"$tmp/zdot/.zshrc"
  for attr in "${attrs[@]}" 'setopt nounset errexit pipefail'; do
    case $attr in
      setopt*) printf '%s\n' "$attr" >"$tmp/attrs" ;;
      *) attr_file "$attr" ;;
    esac
    for line in 'c .a' 'c .ab '; do
      steps="expect P> 
send $line\\t"
      case $attr in
        readonly*) steps="$steps
expect \\x07" ;;
        *) steps="$steps
expect abcdef" ;;
      esac
      rm -f "$tmp/at"
      T_TMP=$tmp T_ATTRS=$tmp/attrs T_FN=$fnfile T_DIR=$tree T_PATH=$tmp/bin T_AT=$tmp/at ZDOTDIR=$tmp/zdot \
        python3 "$termpy" "$steps
send \\r
expect \\n[\\s\\S]*P> 
send echo \"\$PWD\" >\"\$T_AT\"; exit\\r" zsh -d -i >"$tmp/term.log" 2>&1
      got=$(cat "$tmp/at" 2>/dev/null)
      if [ "$got" != "$tree/abcdef" ]; then
        printf 'FAIL: zsh %s: [%s<Tab>] went to [%s]\n' "$attr" "$line" "$got" >&2
        tr -d '\033' <"$tmp/term.log" | tail -c 600 >&2
        fails=$((fails + 1))
      fi
    done
  done
fi

# Values that a caller's IFS may hold.
for ifs in / : 0123456789 'c ' ''; do
  printf '%s\n' "IFS=${ifs@Q}" ". ${fnfile@Q}" "$sh_calls" >"$tmp/script"
  [ -n "${attrs[*]-}" ] && run "IFS=${ifs@Q}" "$sh_want" "$tmp/script" "$shell"
done
[ "$fails" -eq 0 ]
