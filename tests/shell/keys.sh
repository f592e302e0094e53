#!/usr/bin/env bash
# The key that turns the fragments at the cursor into a path
# (shell/hopdir-keys.bash, .zsh, .fish), typed at in interactive bash, zsh
# and fish on a pseudo-terminal that term.py drives: each line is
# "printf '%s\n' WORD" with the key pressed on WORD, run into a file of its
# own, and the file must hold the path the key put there (with its "/"),
# or WORD as typed where the key must leave it. Each shell has a home of
# the test's own, runs the existing start-up file, then the keys file, and
# lives under its strict mode. Sessions: without fzf and with a key of the
# user's choice, every hostile name of tree.sh; with fzf (picked by typing
# a query, as a user would) and the default key; with HOPDIR_KEY='' (no
# binding). Run as: keys.sh HOPDIR SOURCE-DIR SHELL-FILES, SHELL-FILES the
# build's folder of shell files as they are installed. Skips
# (tests/skip.sh) when python3, fzf or one of the shells is missing, after
# running the rest.
# Lines for the shells under test are written in single quotes, for them
# to expand:
# shellcheck disable=SC2016
set -u
hopdir=$1
src=$2
files=$3
fails=0
skipped=''
fail() {
  printf 'FAIL: %s\n' "$1" >&2
  fails=$((fails + 1))
}
# shellcheck source=/dev/null
source "$src/tests/skip.sh"
command -v python3 >/dev/null 2>&1 || skip "no python3 to drive a terminal"
termpy=$src/tests/shell/term.py

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
# A home of the test's own, empty at its start: the shells write their
# first-start files, histories and caches there. The caller's start-up
# files and settings stay out.
home=$tmp/home
mkdir -m 700 "$home" "$tmp/run" "$tmp/out" "$tmp/want" "$tmp/t" || exit 1
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$tmp/run
unset ENV BASH_ENV HISTFILE EDITOR VISUAL FZF_DEFAULT_OPTS FZF_DEFAULT_COMMAND HOPDIR_KEY \
  HOPDIR_EXCLUDE HOPDIR_ONE_FILE_SYSTEM CDPATH
export INPUTRC=/dev/null
# A UTF-8 locale where there is one: names that are not UTF-8 are the hard
# case there.
if locale -a 2>/dev/null | grep -q -i -x 'c\.utf-\?8'; then
  export LC_ALL=C.UTF-8
fi

# The tree. Hostile names come from tree.sh (the two with a line feed are
# named here), each in a folder of its own as "_zNAME", with "sub" below.
t=$(cd "$tmp/t" && pwd -P) || exit 1
nl='
'
mkdir "$tmp/names" && mapfile -t names < <(sh "$src/tests/shell/tree.sh" "$tmp/names") || exit 1
names+=("nl$nl" "em${nl}bed" 'é' 'a=~nouser')
i=0
for name in "${names[@]}"; do
  i=$((i + 1))
  mkdir -p "$t/h/$i/_z$name/sub" || exit 1
done
hostile="q'u\"o \$(touch canary) te"
# Beside "_znl" and a line feed, a decoy without it; a folder named as a
# word that would expand, for a key that takes it as typed.
mkdir -p "$t/projects/hopdir/src" "$t/projects/hopper" "$t/.hidden/inner" "$t/e/x/target" \
  "$t/e/y/other" "$t/dash/-x" "$t/f/_zother" "$t/f/_z$hostile/sub" "$home/projects/hopdir" \
  "$t/n/_znl$nl/sub" "$t/n/_znl" "$t/\$T_SET/projects/hopdir" || exit 1

# What hopdir itself finds, for the word's reading: "/us/sh/do" from the
# root, "pr/hop" from the current folder.
found() {
  local out
  out=$(cd "$t" && "$hopdir" "$@" 2>/dev/null) && printf '%s' "${out#cd }"
}

# Tools on PATH in the shells: hopdir, sh for hopdir.fish, and for one
# session fzf, behind a wrapper that says on the terminal when fzf is done,
# so that keys typed after it go to the shell, not to fzf.
mkdir "$tmp/plain" "$tmp/fzf" || exit 1
ln -s "$hopdir" "$(command -v sh)" "$tmp/plain/" && ln -s "$hopdir" "$(command -v sh)" "$tmp/fzf/" ||
  exit 1
if fzf=$(command -v fzf); then
  printf '#!/bin/sh\n"%s" "$@"\nrc=$?\nprintf "<fzf-done>" >/dev/tty\nexit "$rc"\n' "$fzf" \
    >"$tmp/fzf/fzf" && chmod +x "$tmp/fzf/fzf" || exit 1
else
  skipped="$skipped fzf"
fi

# Steps for term.py, and the file each line must leave. line NAME WORD
# KEYS [WANT]: types "printf '%s\n' WORD", then KEYS (term.py's escapes;
# K stands for the key, L for a left arrow, R for the redirection into
# NAME, else typed at the end), and Enter. WANT: the path the key must
# put on the line; without it, WORD must stay as typed.
steps=''
line() {
  local keys=${3//K/"$key"} want
  keys=${keys//L/'\x1b[D'}
  case $keys in
    *R*) keys=${keys/R/"$redirect$1\""} ;;
    *) keys+="$redirect$1\"" ;;
  esac
  steps+="send printf '%s\\\\n' $2$keys\\r
expect P> 
"
  if [ "$#" -gt 3 ]; then
    want="$4/"
  else
    want=$2
  fi
  printf '%s\n' "$want" >"$tmp/want/$session-$1"
}
redirect=' >"$T_OUT/'
# pick NAME WORD QUERY WANT: the same, with fzf: waits for fzf and its two
# paths, types QUERY there and, once fzf shows the one path left, Enter;
# then waits for fzf to end. An empty QUERY is Esc, which picks nothing.
pick() {
  local keys="$key
expect 2/2
send "
  if [ -n "$3" ]; then
    keys+="$3
expect 1/2
send \\r"
  else
    keys+='\x1b'
  fi
  steps+="send printf '%s\\\\n' $2$keys
expect <fzf-done>
send $redirect$1\"\\r
expect P> 
"
  printf '%s\n' "${4:-$2}${4:+/}" >"$tmp/want/$session-$1"
}

# The cases of the session without fzf, with the key in KEY.
plain_cases() {
  local root i=0 name
  if root=$(found -- us sh 'do'); then
    line root /us/sh/do K "$root"
  else
    line root /us/sh/do K
  fi
  line here pr/hop K "$(found -- .pr hop)"
  line dot ./pr/hop K "$(found -- .pr hop)"
  # On the word, not at its end: the whole word goes, the rest stays.
  line mid pr/hop RLLLLLLLLLLLLLLLK "$(found -- .pr hop)"
  # The line before the cursor in characters, not bytes: a name in UTF-8
  # before the word (typed as its bytes, in term.py's escapes).
  line utf8 '\xc3\xa9 pr/hop' RLLLLLLLLLLLLLLLLK
  printf 'é\n%s/\n' "$(found -- .pr hop)" >"$tmp/want/$session-utf8"
  # shellcheck disable=SC2088 # for the shell under test
  line home '~/pr/hop' K "$home/projects/hopdir"
  # A folder the word names is the start: hidden ones are never
  # candidates, but can be typed.
  line hidden .hidden/inn K "$t/.hidden/inner"
  line empty e//tar K "$t/e/x/target"
  line dash dash/-x K "$t/dash/-x"
  # Again on the path the key put there, with more typed.
  line again pr/hopd KsrK "$t/projects/hopdir/src"
  line none pr/zzzq K
  # The user's own quoting, here of a line feed at a name's end.
  line typed "$typed" K "$t/n/_znl$nl/sub"
  line expand '$T_SET/pr/hop' K
  printf '%s\n' zz/pr/hop >"$tmp/want/$session-expand"
  # Parentheses in a word that would expand are part of it: the word
  # stays, whatever follows them (WORD, then what the line prints).
  if [ "$shell" != fish ]; then
    line paren1 '$(echo)pr/hop' K
    line paren2 'x$(echo)y/pr/hop' K
    line paren3 '$((1+1))pr/hop' K
    line paren4 '$(echo \(\))/pr/hop' K
    printf '%s\n' pr/hop >"$tmp/want/$session-paren1"
    printf '%s\n' xy/pr/hop >"$tmp/want/$session-paren2"
    printf '%s\n' 2pr/hop >"$tmp/want/$session-paren3"
    printf '%s\n' '()/pr/hop' >"$tmp/want/$session-paren4"
    if [ "$shell" = bash ]; then
      # bash's first process substitution is on descriptor 63.
      line paren5 '<(true)pr/hop' K
      printf '%s\n' /dev/fd/63pr/hop >"$tmp/want/$session-paren5"
    fi
  fi
  for name in "${names[@]}"; do
    i=$((i + 1))
    line "h$i" "h/$i/_z" KsuK "$t/h/$i/_z$name/sub"
  done
}
fzf_cases() {
  pick hopper pr/hop 'hopper$' "$t/projects/hopper"
  pick hopdir pr/hop 'hopdir$' "$t/projects/hopdir"
  pick hostile f/_z 'te$' "$t/f/_z$hostile"
  pick cancel pr/hop ''
  # One path, or none: no choice to make, and the line is as without fzf.
  steps+="send printf '%s\\\\n' pr/hopd/sr$key
expect <fzf-done>
send $redirect"'one"\r
expect P> 
'"send printf '%s\\\\n' pr/zzzq$key
expect <fzf-done>
send $redirect"'nothing"\r
expect P> 
'
  printf '%s\n' "$t/projects/hopdir/src/" >"$tmp/want/$session-one"
  printf '%s\n' pr/zzzq >"$tmp/want/$session-nothing"
}

# Every _hopdir_ name the file uses gets an attribute that would change
# what is stored (upper case) in the session without fzf: the key's
# working names are its own.
attrs() {
  grep -o '_hopdir_[a-z_]*' "$1" | LC_ALL=C sort -u | while read -r name; do
    printf '%s %s 2>/dev/null || :\n' "$2" "$name"
  done
}

# run SHELL SESSION: the session's steps in SHELL; then the files it left.
run() {
  local shell=$1 log=$tmp/$1-$2.log file name got want
  case $2 in
    fzf) T_PATH=$tmp/fzf ;;
    *) T_PATH=$tmp/plain ;;
  esac
  mkdir -p "$tmp/out/$1-$2" || exit 1
  steps="expect P> 
${steps}send exit\\r"
  case $shell in
    bash) set -- bash --rcfile "$tmp/rc" -i ;;
    zsh) set -- env ZDOTDIR="$tmp/zdot" zsh -d -i ;;
    fish) set -- fish -i ;;
    *) ;;
  esac
  (cd "$t" && T_OUT=$tmp/out/$shell-$session T_PATH=$T_PATH T_SET=zz \
    python3 "$termpy" "$steps" "$@" >"$log" 2>&1) ||
    fail "$shell, $session: the session ended with exit code $?"
  for want in "$tmp/want/$session-"*; do
    [ -e "$want" ] || continue
    name=${want##*/}
    name=${name#"$session-"}
    file=$tmp/out/$shell-$session/$name
    if [ ! -f "$file" ]; then
      fail "$shell, $session, $name: no line ran"
    elif ! cmp -s "$file" "$want"; then
      got=$(cat -v "$file")
      fail "$shell, $session, $name: printed [$got], not [$(cat -v "$want")]"
    else
      continue
    fi
    tr -d '\033' <"$log" | tail -c 1500 >&2
    echo >&2
  done
  rm -f "$tmp/want/$session-"*
  steps=''
}

for shell in bash zsh fish; do
  if ! command -v "$shell" >/dev/null 2>&1; then
    skipped="$skipped $shell"
    continue
  fi
  for session in plain fzf nokey; do
    [ "$session" = fzf ] && [ -z "$fzf" ] && continue
    # The start-up file: the caller's strict mode, the existing file,
    # then the keys file, the key as a user sets it.
    case $session in
      plain) value='\C-xj' key='\x18j' typed="n/\$'_znl\\\\n'/su" ;;
      fzf) value='' key='\x1bj' ;;
      *) value='' key='\x1bj' ;;
    esac
    case $shell in
      bash)
        {
          echo 'set -euo pipefail'
          echo "PS1='P> '"
          if [ "$session" = plain ]; then
            echo 'shopt -s localvar_inherit'
            attrs "$files/hopdir-keys.bash" 'declare -u'
          fi
          [ "$session" = fzf ] || printf 'HOPDIR_KEY=%q\n' "$value"
          printf '. %q\n' "$files/hopdir.sh" "$files/hopdir-keys.bash"
          echo 'PATH=$T_PATH'
        } >"$tmp/rc"
        ;;
      zsh)
        mkdir -p "$tmp/zdot"
        value=${value/'\C-x'/'^X'}
        {
          echo 'setopt nounset errexit'
          # Where a "~" after "=" is a home folder.
          [ "$session" = plain ] && echo 'setopt magic_equal_subst'
          echo "PS1='P> '"
          [ "$session" = plain ] && attrs "$files/hopdir-keys.zsh" 'typeset -gu'
          [ "$session" = fzf ] || printf 'HOPDIR_KEY=%q\n' "$value"
          printf '. %q\n' "$files/hopdir.sh" "$files/hopdir-keys.zsh"
          echo 'PATH=$T_PATH'
        } >"$tmp/zdot/.zshrc"
        ;;
      fish)
        mkdir -p "$XDG_CONFIG_HOME/fish"
        value=${value/'\C-x'/'\cx'}
        typed='n/_znl\\n/su'
        {
          echo "function fish_prompt; printf 'P> '; end"
          echo 'set -g fish_greeting'
          echo 'set -g fish_autosuggestion_enabled 0'
          case $session in
            plain) echo "set -g HOPDIR_KEY $value" ;;
            nokey) echo "set -g HOPDIR_KEY ''" ;;
            *) ;;
          esac
          printf 'source %q\n' "$files/hopdir.fish" "$files/hopdir-keys.fish"
          echo 'set -gx PATH $T_PATH'
        } >"$XDG_CONFIG_HOME/fish/config.fish"
        ;;
      *) ;;
    esac
    case $session in
      plain) plain_cases ;;
      fzf) fzf_cases ;;
      *)
        # No key: the binding is not there, and the line as typed runs.
        case $shell in
          bash) list='bind -X' ;;
          zsh) list='bindkey -M emacs' ;;
          *) list='bind' ;;
        esac
        steps+="send $list >\"\$T_OUT/bound\"\\r
expect P> 
"
        ;;
    esac
    run "$shell" "$session"
    if [ "$session" = nokey ]; then
      if [ ! -f "$tmp/out/$shell-nokey/bound" ]; then
        fail "$shell: HOPDIR_KEY='': the list of key bindings did not run"
      elif grep -q _hopdir_key "$tmp/out/$shell-nokey/bound"; then
        fail "$shell: HOPDIR_KEY='' still binds a key"
      fi
    fi
  done
done

[ -n "$(find "$tmp" -name 'canary*')" ] && fail "a name ran as a command"
[ "$fails" -eq 0 ] || exit 1
[ -z "$skipped" ] || skip "not installed:$skipped"
