# hopdir's c and ci functions for sh: dash, ksh, mksh, bash, zsh and any
# POSIX sh.
# Set up: one line in the shell's start-up file, which hopdir --help shows:
# eval "$(hopdir --init bash)" in ~/.bashrc, eval "$(hopdir --init zsh)" in
# ~/.zshrc, eval "$(hopdir --init sh)" in ~/.kshrc, ~/.mkshrc or the file
# $ENV names. Or read the installed file, which adds bash's and zsh's
# completion from the files beside it:
#   . @HOPDIR_SHARE_DIR@/hopdir.sh
#
# hopdir prints "cd " and a path; c changes to that path literally. Never
# pass hopdir's output to eval: a folder name such as $(rm -rf ~) would run
# as a command.
#
# A user's aliases are expanded when a function is read: an alias c would
# turn "c() {" into a definition of something else, so it goes before c is
# defined, and every builtin is called past aliases and past the user's
# functions. Each helper below takes as its first argument the word that
# does this, "command" in sh, bash, ksh and mksh and "builtin" in zsh (whose
# command runs only programs): "$1" printf runs the shell's printf whatever
# the user has defined, as a word that an expansion gave is never taken for
# an alias. (A user's function named command, or builtin in zsh, cannot be
# got round.) The helpers keep all they work on in their positional
# parameters: every sh keeps those local to a function, and no attribute or
# read-only name of a caller's reaches them.

# _hopdir_cd WORD PATH: the shell's own cd, so that cd -, the directory
# stack and cd hooks keep working, their output included. PATH is absolute
# or begins with ./ (hopdir puts a relative folder typed alone behind it):
# CDPATH never applies.
_hopdir_cd() {
  "$1" cd -- "$2" || "$1" return 1
}

# _hopdir_capture FUNCTION WORD ARG...: runs FUNCTION WORD ARG... and prints
# what it prints, then ":" and its exit code (echo: mksh has no printf of
# its own), for a command substitution to hold; the code behind the output
# also keeps the substitution from eating a trailing line feed that belongs
# to a path. The options it turns off stay off in the substitution: a
# caller's set -e would end it at a failing command, pipefail would take a
# pipe's reader that stops early for a failure. (dash has no pipefail;
# "command" keeps that failure harmless.)
_hopdir_capture() {
  "$2" set +e
  "$2" set +o pipefail 2>/dev/null
  "$@"
  "$2" echo ":$?"
}

# _hopdir_split FUNCTION WORD CAPTURE: runs FUNCTION WORD OUTPUT CODE, the
# capture taken apart again.
_hopdir_split() {
  "$1" "$2" "${3%:*}" "${3##*:}"
}


# _hopdir_prints WORD ARG...: true when hopdir prints something of its
# own for ARG... (--help, --list, ...), or refuses an option: then c and ci
# run hopdir as typed.
_hopdir_prints() {
  case ${2-} in
    -?*) ;;
    *) "$1" return 1 ;;
  esac
  "$1" shift
  \command hopdir --typed prints "$@"
}

# _hopdir_fzf PROMPT [OPTION]: fzf on hopdir's NUL-ended paths; one path is
# taken without asking, none is exit code 1. A field range keeps fzf's
# answer byte for byte: without one it hands back names that are not UTF-8
# changed. fzf runs a preview in $SHELL, with the name in sh's single
# quotes: sh, whatever the user's shell (env, from the system's PATH, sets
# it for fzf alone).
_hopdir_fzf() {
  \command -p env SHELL=/bin/sh fzf --read0 --select-1 --exit-0 --no-sort --delimiter='\t' \
    --with-nth=1.. --prompt="$1" ${2+"$2"}
}

# _hopdir_c WORD ARG...: what c does. hopdir reads the arguments as typed
# (options, a folder first): it prints the cd line. What hopdir prints for
# itself goes straight through, uncaptured, so that --null's bytes and a
# long listing's flow survive.
_hopdir_c() {
  if _hopdir_prints "$@"; then
    _hopdir_typed "$@"
    "$1" return
  fi
  # The exit code travels in the capture.
  # shellcheck disable=SC2312
  _hopdir_split _hopdir_c_went "$1" "$(_hopdir_capture _hopdir_typed "$@")"
}

# _hopdir_typed WORD ARG...: hopdir --typed c ARG...: the cd line for c's
# arguments, or what hopdir prints for itself.
_hopdir_typed() {
  "$1" shift
  \command hopdir --typed c "$@"
}

# _hopdir_c_went WORD OUTPUT CODE: acts on what hopdir printed. After a
# failure hopdir has said why, its line ended.
_hopdir_c_went() {
  if "$1" [ "$3" -ne 0 ]; then
    "$1" return "$3"
  fi
  case $2 in
    "cd /"* | "cd ./"*) _hopdir_cd "$1" "${2#cd }" ;;
    "cd "* | '') "$1" return 1 ;;
    # Not a cd line: hopdir's own words, passed on as they are.
    *) "$1" printf '%s' "$2" ;;
  esac
}

# _hopdir_ci WORD ARG...: what ci does.
_hopdir_ci() {
  if _hopdir_prints "$@"; then
    _hopdir_typed "$@"
    "$1" return
  fi
  # The exit code travels in the capture.
  # shellcheck disable=SC2312
  _hopdir_split _hopdir_ci_went "$1" "$(_hopdir_capture _hopdir_pick "$@")"
}

# _hopdir_pick WORD ARG...: every path hopdir finds for ci's arguments,
# picked from in fzf when it is installed, with a listing of the folder
# under the cursor, else in the menu; the path chosen and a line end. Exit code 1 when hopdir found
# nothing, another when nothing was chosen.
# The pick's exit code is the picker's: it tells hopdir's failure by an
# empty list. The preview is fzf's to expand:
# shellcheck disable=SC2312,SC2016
_hopdir_pick() {
  if \command -v fzf >/dev/null 2>&1; then
    _hopdir_paths "$@" | _hopdir_fzf 'ci> ' --preview='ls -A -- {}'
  else
    _hopdir_paths "$@" | _hopdir_menu
  fi
}

# _hopdir_paths WORD ARG...: the NUL-ended paths hopdir finds for ci's
# arguments as typed.
_hopdir_paths() {
  "$1" shift
  \command hopdir --typed ci "$@"
}

# _hopdir_ci_went WORD OUTPUT CODE: enters the path picked; ci fails with
# 1, whatever the cause.
_hopdir_ci_went() {
  if "$1" [ "$3" -ne 0 ]; then
    "$1" return 1
  fi
  case $2 in
    /*) _hopdir_cd "$1" "${2%?}" ;;
    *) "$1" return 1 ;;
  esac
}

# The menu ci shows without fzf: reads hopdir's NUL-ended paths, numbers
# them on the terminal (control characters shown as ?), reads one number
# there and prints that path with a line end. One path is taken without
# asking. Exit code 1 when there is none, 130 when nothing is chosen. (env,
# from the system's own PATH, sets the locale for awk alone: an assignment
# in front of a command sets it in the shell first, where a caller may have
# made LC_ALL read-only.)
# The program is awk's:
# shellcheck disable=SC2016
_hopdir_menu() {
  \command -p env LC_ALL=C awk '
    BEGIN { RS = "\0"; tty = "/dev/tty"; n = 0 }
    { path[++n] = $0 }
    END {
      if (n == 0) exit 1
      if (n == 1) { printf "%s\n", path[1]; exit 0 }
      w = length(n "")
      for (i = 1; i <= n; i++) {
        shown = path[i]
        gsub(/[\001-\037\177]/, "?", shown)
        printf "%" w "d  %s\n", i, shown > tty
      }
      printf "Number (Enter for none): " > tty
      close(tty)
      # A small sh reads the line: awk itself may wait for more input than
      # one line before it hands a line over.
      read = "IFS= read -r a </dev/tty && printf %s \"$a\""
      if ((read | getline answer) <= 0) exit 130
      if (answer !~ /^[0-9]+$/ || answer + 0 < 1 || answer + 0 > n) exit 130
      printf "%s\n", path[answer + 0]
    }'
}

# The names hopdir --init --cmd NAME gives: NAME and NAMEi, c and ci by
# default.
# _hopdir_names WORD: defines c and ci, each handing its arguments to its
# helper behind WORD. An alias of either name goes first (only one that is
# there: unalias fails on one that is not, which would end a shell under
# set -e); eval reads the definitions once it has gone, even where all of
# this code was read at once, as zsh reads an eval's text.
_hopdir_names() {
  if "$1" alias HOPDIR_CMD >/dev/null 2>&1; then "$1" unalias HOPDIR_CMD; fi
  if "$1" alias HOPDIR_CMDi >/dev/null 2>&1; then "$1" unalias HOPDIR_CMDi; fi
  "$1" eval "HOPDIR_CMD() { _hopdir_c $1 \"\$@\"; }; HOPDIR_CMDi() { _hopdir_ci $1 \"\$@\"; }"
}
case ${ZSH_VERSION-} in
  '') _hopdir_names command ;;
  *) _hopdir_names builtin ;;
esac
