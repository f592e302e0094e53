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
      run "$mode" "$sh_want" "$tmp/script" "$shell"
      ;;
  esac
done
[ "$fails" -eq 0 ]
