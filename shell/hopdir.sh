# hopdir's c and ci functions for sh: dash, ksh, mksh, bash, zsh and any
# POSIX sh.
# Set up: add this line to ~/.bashrc, ~/.zshrc, ~/.kshrc, ~/.mkshrc or
# ~/.profile:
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

# _hopdir_line_end WORD: ends the line on the terminal, or on standard
# error where there is none.
_hopdir_line_end() {
  { "$1" echo >/dev/tty; } 2>/dev/null || "$1" echo >&2
}

# _hopdir_failed WORD CODE COUNT: returns CODE, a failure of hopdir's with
# COUNT fragments. hopdir's failure messages have no line end (its usage
# line, for no fragments, has one): for them the line is ended where the
# message went, so that the prompt starts afresh.
_hopdir_failed() {
  if "$1" [ "$2" -eq 1 ] && "$1" [ "$3" -gt 0 ]; then
    _hopdir_line_end "$1"
  fi
  "$1" return "$2"
}

# _hopdir_cd WORD PATH: the shell's own cd, so that cd -, the directory
# stack and cd hooks keep working, their output included. PATH is absolute
# or begins with ./: CDPATH never applies.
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

# _hopdir_split FUNCTION WORD COUNT CAPTURE: runs FUNCTION WORD COUNT OUTPUT
# CODE, the capture taken apart again.
_hopdir_split() {
  "$1" "$2" "$3" "${4%:*}" "${4##*:}"
}

# _hopdir_run WORD ARG...: hopdir ARG...
_hopdir_run() {
  "$1" shift
  \command hopdir "$@"
}

# _hopdir_fzf PROMPT: fzf on hopdir's NUL-ended paths; one path is taken
# without asking, none is exit code 1. A field range keeps fzf's answer
# byte for byte: without one it hands back names that are not UTF-8
# changed.
_hopdir_fzf() {
  \command fzf --read0 --select-1 --exit-0 --no-sort --delimiter='\t' --with-nth=1.. \
    --prompt="$1"
}

# _hopdir_c WORD ARG...: what c does.
_hopdir_c() {
  # One argument with a separator that names a folder: a path, as the
  # completion inserts it. "./" keeps CDPATH out of a relative one.
  if "$1" [ "$#" -eq 2 ]; then
    case $2 in
      */*)
        if "$1" [ -d "$2" ]; then
          case $2 in
            /*) _hopdir_cd "$1" "$2" ;;
            *) _hopdir_cd "$1" "./$2" ;;
          esac
          "$1" return
        fi
        ;;
    esac
  fi
  # Options (--help, --list, ...) print what they print, straight through:
  # uncaptured, so --null's bytes and a long listing's flow survive.
  case ${2-} in
    --) ;;
    -?*)
      _hopdir_run "$@" || _hopdir_failed "$1" "$?" "$(($# - 1))"
      "$1" return
      ;;
  esac
  _hopdir_split _hopdir_c_went "$1" "$(($# - 1))" "$(_hopdir_capture _hopdir_run "$@")"
}

# _hopdir_c_went WORD COUNT OUTPUT CODE: acts on what hopdir printed.
_hopdir_c_went() {
  if "$1" [ "$4" -ne 0 ]; then
    _hopdir_failed "$1" "$4" "$2"
    "$1" return
  fi
  case $3 in
    "cd /"*) _hopdir_cd "$1" "${3#cd }" ;;
    "cd "* | '') "$1" return 1 ;;
    # Not a cd line: hopdir's own words, passed on as they are.
    *) "$1" printf '%s' "$3" ;;
  esac
}

# _hopdir_ci WORD FRAGMENT...: what ci does.
_hopdir_ci() {
  _hopdir_split _hopdir_ci_went "$1" "$(($# - 1))" "$(_hopdir_capture _hopdir_pick "$@")"
}

# _hopdir_pick WORD FRAGMENT...: every path hopdir --list finds for the
# fragments, picked from in fzf when it is installed, else in the menu; the
# path chosen and a line end. Exit code 1 when hopdir found nothing, another
# when nothing was chosen.
_hopdir_pick() {
  "$1" shift
  if \command -v fzf >/dev/null 2>&1; then
    \command hopdir --list --null -- "$@" | _hopdir_fzf 'ci> '
  else
    \command hopdir --list --null -- "$@" | _hopdir_menu
  fi
}

# _hopdir_ci_went WORD COUNT OUTPUT CODE: enters the path picked; ci fails
# with 1, whatever the cause.
_hopdir_ci_went() {
  if "$1" [ "$4" -ne 0 ]; then
    _hopdir_failed "$1" "$4" "$2" || "$1" return 1
  fi
  case $3 in
    /*) _hopdir_cd "$1" "${3%?}" ;;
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

# c and ci themselves, each handing its arguments to its helper behind the
# word for builtins. An alias of either name goes first (only one that is
# there: unalias fails on one that is not, which would end a shell under
# set -e); eval reads the definitions once it has gone, even where all of
# this code was read at once, as zsh reads an eval's text.
# hopdir --init --cmd NAME puts NAME and NAMEi in their place.
case ${ZSH_VERSION-} in
  '')
    if \command alias c >/dev/null 2>&1; then \command unalias c; fi
    if \command alias ci >/dev/null 2>&1; then \command unalias ci; fi
    \command eval 'c() { _hopdir_c command "$@"; }; ci() { _hopdir_ci command "$@"; }'
    ;;
  *)
    if \builtin alias c >/dev/null 2>&1; then \builtin unalias c; fi
    if \builtin alias ci >/dev/null 2>&1; then \builtin unalias ci; fi
    \builtin eval 'c() { _hopdir_c builtin "$@"; }; ci() { _hopdir_ci builtin "$@"; }'
    ;;
esac

# Completion for c in bash 4.4 and later. "c FRAGMENTS <Tab>" offers the
# paths hopdir --list gives for them, first the one c would go to: in fzf
# when it is installed, else in bash's own list. A completion replaces only
# the word under the cursor, so to make the line "c PATH" the function asks
# the terminal for its status (ESC [5n); the answer (ESC [0n) arrives as
# typed keys, bound for that moment to a macro that sets the line (and, for
# a list, presses Tab again on "c ", where the list waits). The code keeps
# to what dash, ksh and mksh can parse: they read it too. (What shellcheck
# would say of bash code in an sh file does not apply.)
# shellcheck disable=SC1003,SC3010,SC3024,SC3043,SC3044,SC3054,SC3057
case ${BASH_VERSION-} in
  [5-9]* | 4.[4-9]*)
    _hopdir_complete() {
      # Locals of names of its own: fresh, whatever attributes a caller
      # gave those names. (bash makes no local of a read-only name: then
      # nothing is offered.)
      \builtin local _hopdir_cur _hopdir_path _hopdir_q _hopdir_i=1 _hopdir_reply 2>/dev/null &&
        \builtin local -a _hopdir_frags _hopdir_paths 2>/dev/null || \builtin return 0
      _hopdir_cur=${COMP_WORDS[COMP_CWORD]}
      \builtin unset COMPREPLY
      # The list a pick left for "c " on this command line, narrowed by what
      # is typed.
      [[ ${_hopdir_list_at-} == "${HISTCMD-}" ]] || _hopdir_forget || \builtin return 0
      if [[ $COMP_CWORD -eq 1 && ${#_hopdir_list[@]} -gt 0 ]]; then
        for _hopdir_q in "${_hopdir_list[@]}"; do
          [[ $_hopdir_q == "$_hopdir_cur"* ]] && COMPREPLY[${#COMPREPLY[@]}]=$_hopdir_q
        done
        [[ ${#COMPREPLY[@]} -gt 0 ]] && \builtin return 0
        _hopdir_forget || \builtin return 0
      fi
      _hopdir_unquote "$_hopdir_cur" || \builtin return 0
      _hopdir_cur=$_hopdir_reply
      case $_hopdir_cur in
        */*)
          # A path being typed as c's only argument: folders.
          if [[ $COMP_CWORD -eq 1 ]]; then
            \builtin compopt -o filenames 2>/dev/null
            while IFS= \builtin read -r _hopdir_path; do
              [[ -n $_hopdir_path ]] && COMPREPLY[${#COMPREPLY[@]}]=$_hopdir_path
            done <<EOF
$(\builtin compgen -d -- "$_hopdir_cur")
EOF
          fi
          \builtin return 0
          ;;
      esac
      while [[ $_hopdir_i -lt $COMP_CWORD ]]; do
        _hopdir_unquote "${COMP_WORDS[_hopdir_i]}" || \builtin return 0
        _hopdir_frags[${#_hopdir_frags[@]}]=$_hopdir_reply
        _hopdir_i=$((_hopdir_i + 1))
      done
      [[ -n $_hopdir_cur ]] && _hopdir_frags[${#_hopdir_frags[@]}]=$_hopdir_cur
      # Nothing for options, nor for fragments that c would refuse.
      [[ ${#_hopdir_frags[@]} -gt 0 && ${_hopdir_frags[0]} != -?* ]] || \builtin return 0
      for _hopdir_q in "${_hopdir_frags[@]}"; do
        [[ $_hopdir_q == */* ]] && \builtin return 0
      done
      \builtin eval '\builtin mapfile -d "" -t _hopdir_paths < <(\command hopdir --list --null -- "${_hopdir_frags[@]}")'
      if [[ ${#_hopdir_paths[@]} -eq 0 ]]; then
        # hopdir said so on the terminal: give the line back below it.
        { \builtin printf '\n' >/dev/tty; } 2>/dev/null
        _hopdir_retype redraw-current-line
        \builtin return 0
      fi
      if [[ ${#_hopdir_paths[@]} -gt 1 ]] && \command -v fzf >/dev/null 2>&1; then
        # A field range keeps fzf's answer byte for byte.
        _hopdir_path=$(
          \builtin printf '%s\0' "${_hopdir_paths[@]}" |
            \command fzf --read0 --no-sort --delimiter='\t' --with-nth=1.. --prompt='c> '
          \builtin printf x
        )
        _hopdir_path=${_hopdir_path%x}
        [[ -n $_hopdir_path ]] || \builtin return 0
        \builtin unset _hopdir_paths
        _hopdir_paths[0]=${_hopdir_path%?}
      fi
      if [[ ${#_hopdir_paths[@]} -eq 1 ]]; then
        \builtin printf -v _hopdir_q '%q' "${_hopdir_paths[0]}"
        if [[ $COMP_CWORD -eq 1 ]]; then
          COMPREPLY[0]=$_hopdir_q
        else
          _hopdir_retype '"\e[9~"' "c $_hopdir_q"
        fi
        \builtin return 0
      fi
      _hopdir_forget || \builtin return 0
      _hopdir_list_at=${HISTCMD-}
      for _hopdir_path in "${_hopdir_paths[@]}"; do
        \builtin printf -v _hopdir_q '%q' "$_hopdir_path"
        _hopdir_list[${#_hopdir_list[@]}]=$_hopdir_q
        [[ $COMP_CWORD -eq 1 ]] && COMPREPLY[${#COMPREPLY[@]}]=$_hopdir_q
      done
      if [[ $COMP_CWORD -ne 1 ]]; then
        _hopdir_retype '"\e[9~\t"' 'c '
      fi
      \builtin return 0
    }
    # The globals it keeps between calls go before they are set again, with
    # any attribute a caller gave them: -n unsets a reference itself, not
    # what it names, -v the rest. A read-only one cannot go, and then
    # nothing is offered.
    _hopdir_unset() {
      \builtin unset -n "$@" 2>/dev/null
      \builtin unset -v "$@" 2>/dev/null
    }
    _hopdir_forget() {
      _hopdir_unset _hopdir_list _hopdir_list_at
    }
    # Binds the terminal's status answer to $1 and asks for it; the line
    # becomes $2, if given, when the answer runs _hopdir_set_line.
    _hopdir_retype() {
      if [[ $# -gt 1 ]]; then
        _hopdir_unset _hopdir_line || \builtin return 0
        _hopdir_line=$2
      fi
      \builtin bind -x '"\e[9~": _hopdir_set_line' 2>/dev/null &&
        \builtin bind '"\e[0n": '"$1" 2>/dev/null &&
        { \builtin printf '\e[5n' >/dev/tty; } 2>/dev/null
      \builtin return 0
    }
    _hopdir_set_line() {
      READLINE_LINE=${_hopdir_line-}
      READLINE_POINT=${#READLINE_LINE}
      _hopdir_unset _hopdir_line
    }
    # Sets _hopdir_reply to word $1 without its quotes, as the shell would read it;
    # fails on a word that would expand ($var, $(...), `...`).
    _hopdir_unquote() {
      \builtin local _hopdir_w="$1" _hopdir_ch _hopdir_q='' 2>/dev/null || \builtin return 1
      _hopdir_reply=''
      while [[ -n $_hopdir_w ]]; do
        _hopdir_ch=${_hopdir_w:0:1}
        _hopdir_w=${_hopdir_w:1}
        case $_hopdir_q$_hopdir_ch in
          "''" | '""') _hopdir_q='' ;;
          "'"?) _hopdir_reply+=$_hopdir_ch ;;
          '"\')
            [[ $_hopdir_w == [\"\\\$\`]* ]] && {
              _hopdir_ch=${_hopdir_w:0:1}
              _hopdir_w=${_hopdir_w:1}
            }
            _hopdir_reply+=$_hopdir_ch
            ;;
          '"$' | '"`' | '`') \builtin return 1 ;;
          '"'?) _hopdir_reply+=$_hopdir_ch ;;
          "'" | '"') _hopdir_q=$_hopdir_ch ;;
          '\')
            _hopdir_reply+=${_hopdir_w:0:1}
            _hopdir_w=${_hopdir_w:1}
            ;;
          '$')
            [[ $_hopdir_w == "'"* ]] || \builtin return 1
            # $'...': up to the first quote that no backslash escapes.
            _hopdir_ch=${_hopdir_w#"'"}
            while [[ -n $_hopdir_ch && ${_hopdir_ch:0:1} != "'" ]]; do
              if [[ ${_hopdir_ch:0:1} == '\' ]]; then
                _hopdir_q+=${_hopdir_ch:0:2}
                _hopdir_ch=${_hopdir_ch:2}
              else
                _hopdir_q+=${_hopdir_ch:0:1}
                _hopdir_ch=${_hopdir_ch:1}
              fi
            done
            [[ -n $_hopdir_ch ]] || \builtin return 1
            _hopdir_w=${_hopdir_w:$((${#_hopdir_q} + 2))}
            \builtin eval "_hopdir_ch=\$'$_hopdir_q'"
            _hopdir_reply+=$_hopdir_ch
            _hopdir_q=''
            ;;
          *) _hopdir_reply+=$_hopdir_ch ;;
        esac
      done
      [[ -z $_hopdir_q ]]
    }
    \builtin complete -o nosort -F _hopdir_complete c
    ;;
esac

# Completion for c in zsh, the same as bash's: compsys calls it once
# compinit has run, so source this file after compinit. Completion can
# replace only the word under the cursor; the status request (ESC [5n) and
# its answer, bound for that moment to a widget, set the whole line. Kept
# to what dash, ksh and mksh can parse. Its locals are fresh whatever a
# caller gave their names; the globals it keeps between calls go before
# they are set again, with any attribute a caller gave them. A read-only
# one cannot go, and then nothing is offered: _hopdir_free tells first, as
# zsh stops all it runs at an attempt to unset one.
# shellcheck disable=SC2034,SC2296,SC3003,SC3010,SC3043,SC3044,SC3054
case ${ZSH_VERSION-} in
  ?*)
    _hopdir_complete() {
      \builtin local cur="${(Q)words[CURRENT]}" p i=2
      \builtin local -a frags paths
      # The list a pick left for "c " on this command line.
      [[ ${_hopdir_list_at-} == "$HISTNO" ]] || _hopdir_forget || \builtin return 1
      if [[ $CURRENT -eq 2 && ${#_hopdir_list[@]} -gt 0 ]]; then
        \builtin compadd -V hopdir -- "${_hopdir_list[@]}" && \builtin return 0
        _hopdir_forget || \builtin return 1
      fi
      case $cur in
        */*)
          # A path being typed as c's only argument: folders.
          [[ $CURRENT -eq 2 ]] && _path_files -/
          \builtin return
          ;;
      esac
      while [[ $i -lt $CURRENT ]]; do
        frags[$#frags+1]="${(Q)words[i]}"
        i=$((i + 1))
      done
      [[ -n $cur ]] && frags[$#frags+1]=$cur
      # Nothing for options, nor for fragments that c would refuse.
      [[ ${#frags[@]} -gt 0 && ${frags[1]} != -?* ]] || \builtin return 1
      for p in "${frags[@]}"; do
        [[ $p == */* ]] && \builtin return 1
      done
      \builtin set -A paths "${(@0)$(\command hopdir --list --null -- "${frags[@]}")}"
      \builtin set -A paths "${(@)paths:#}"
      [[ ${#paths[@]} -gt 0 ]] || \builtin return 1
      if [[ ${#paths[@]} -gt 1 ]] && \command -v fzf >/dev/null 2>&1; then
        # A field range keeps fzf's answer byte for byte.
        p=$(
          \builtin print -rN -- "${paths[@]}" |
            \command fzf --read0 --no-sort --delimiter='\t' --with-nth=1.. --prompt='c> '
          \builtin print -rn x
        )
        p=${p%x}
        [[ -n $p ]] || \builtin return 1
        \builtin set -A paths "${p%?}"
      fi
      if [[ ${#paths[@]} -eq 1 && $CURRENT -gt 2 ]]; then
        _hopdir_retype "c ${(q-)paths[1]}"
      elif [[ $CURRENT -gt 2 ]]; then
        _hopdir_remember "${paths[@]}" || \builtin return 1
        _hopdir_retype 'c ' complete-word
      else
        # The paths replace the word: c's only argument.
        _hopdir_remember "${paths[@]}" || \builtin return 1
        \builtin compadd -U -V hopdir -- "${paths[@]}"
        \builtin return
      fi
      # Counts as done, so that zsh says nothing of no matches.
      \builtin compadd -U -Q -S '' -- ''
    }
    _hopdir_free() {
      \builtin local name
      for name; do
        [[ ${(tP)name} != *readonly* ]] || \builtin return 1
      done
      \builtin unset "$@"
    }
    # The list a pick leaves for "c " on this command line.
    _hopdir_forget() {
      _hopdir_free _hopdir_list _hopdir_list_at
    }
    _hopdir_remember() {
      _hopdir_forget || \builtin return 1
      \builtin typeset -ga _hopdir_list
      \builtin typeset -g _hopdir_list_at="$HISTNO"
      \builtin set -A _hopdir_list "$@"
    }
    # Asks the terminal for its status; its answer sets the line to $1 and
    # then runs widget $2, if any.
    _hopdir_retype() {
      \builtin emulate -L zsh
      _hopdir_free _hopdir_line _hopdir_then || \builtin return 1
      \builtin typeset -g _hopdir_line="$1" _hopdir_then="${2-}"
      \builtin zle -N _hopdir_set_line &&
        \builtin bindkey '\e[0n' _hopdir_set_line &&
        { \builtin print -rn -- $'\e[5n' >/dev/tty; } 2>/dev/null
    }
    _hopdir_set_line() {
      \builtin emulate -L zsh
      BUFFER=${_hopdir_line-}
      CURSOR=${#BUFFER}
      \builtin unset _hopdir_line
      \builtin zle reset-prompt
      [[ -z ${_hopdir_then-} ]] || \builtin zle "$_hopdir_then"
    }
    # (An if: a failing test as the file's last command would make
    # sourcing it fail.)
    if \builtin type compdef >/dev/null 2>&1; then compdef _hopdir_complete c; fi
    ;;
esac
