# shellcheck shell=bash
# shellcheck disable=SC2154
# (shellcheck has no zsh of its own: it reads this as bash. What it cannot
# know is disabled: here the parameters zsh and compsys set, words, CURRENT
# and HISTNO, SC2154; beside them zsh's parameter flags, SC2296, and zle's
# CURSOR, SC2034.)
#
# Completion for hopdir's c in zsh, read after the sh functions (hopdir
# --init zsh prints both; the installed hopdir.sh loads this file from
# beside it). compsys calls it once compinit has run: load it after
# compinit.
#
# "c FRAGMENTS <Tab>" offers the paths hopdir finds for them, as in
# bash: in fzf when it is installed, else in zsh's own list. A completion
# replaces only the word under the cursor; the status request (ESC [5n) and
# its answer, bound for that moment to a widget, set the whole line.
#
# Its locals are fresh whatever a caller gave their names; the globals it
# keeps between calls (_hopdir_list, _hopdir_list_at, _hopdir_line,
# _hopdir_then) are unset before they are set again, with any attribute a
# caller gave them. A read-only one cannot go, and then nothing is
# offered. The widget and its helpers run with zsh's own options, whatever
# the caller set; compsys sets them for the completion itself.

_hopdir_complete() {
  local word
  local -a frags paths
  # c's only argument, from the list a pick left on this command line.
  if [[ ${_hopdir_list_at-} != "${HISTNO}" ]]; then
    _hopdir_forget || \builtin return 1
  fi
  if [[ ${CURRENT} -eq 2 && ${#_hopdir_list} -gt 0 ]]; then
    \builtin compadd -V hopdir -- "${_hopdir_list[@]}" && \builtin return 0
    _hopdir_forget || \builtin return 1
  fi
  # The words up to the cursor as the shell will read them.
  # shellcheck disable=SC2296
  frags=("${(@Q)words[2,CURRENT]}")
  word=${frags[-1]}
  case ${word} in
    */*)
      # A path being typed as c's only argument: folders.
      [[ ${CURRENT} -eq 2 ]] && _path_files -/
      \builtin return
      ;;
    '') frags[-1]=() ;;
    *) ;;
  esac
  # Nothing where hopdir prints for itself (--list, ...); else the paths
  # it finds for the words as c takes them (options, a folder first, "~"
  # the home folder): the
  # NUL-ended paths, none when it fails, the empty field after the last
  # NUL dropped.
  [[ ${#frags} -gt 0 ]] || \builtin return 1
  ! _hopdir_prints builtin "${frags[@]}" || \builtin return 1
  # shellcheck disable=SC2296,SC2312
  paths=("${(@0)$(\command hopdir --typed ci "${frags[@]}")}")
  # shellcheck disable=SC2296
  paths=("${(@)paths:#}")
  [[ ${#paths} -gt 0 ]] || \builtin return 1
  if [[ ${#paths} -gt 1 ]] && \command -v fzf >/dev/null 2>&1; then
    word=$(_hopdir_capture _hopdir_choose builtin "${paths[@]}")
    [[ ${word##*:} == 0 ]] || \builtin return 1
    # The path chosen, without fzf's line end.
    word=${word%:*}
    paths=("${word%?}")
  fi
  # The paths replace the word as c's only argument; else the line becomes
  # the first word (c, as typed) and the only path, or that word and the
  # list.
  if [[ ${CURRENT} -eq 2 ]]; then
    _hopdir_remember "${paths[@]}" || \builtin return 1
    \builtin compadd -U -V hopdir -- "${paths[@]}"
    \builtin return
  fi
  if [[ ${#paths} -eq 1 ]]; then
    # shellcheck disable=SC2296
    _hopdir_retype "${words[1]} ${(q-)paths[1]}"
  else
    _hopdir_remember "${paths[@]}" || \builtin return 1
    # complete-word inserts what the paths have in common, and would show
    # them only at the next Tab: list-choices shows them now.
    _hopdir_retype "${words[1]} " complete-word list-choices
  fi
  # Counts as done, so that zsh says nothing of no matches.
  \builtin compadd -U -Q -S '' -- ''
}

# _hopdir_choose WORD PATH...: fzf's pick among the paths (WORD, for
# _hopdir_capture, is builtin).
_hopdir_choose() {
  \builtin shift
  # The pick's exit code is fzf's.
  # shellcheck disable=SC2312
  \builtin print -rN -- "$@" | _hopdir_fzf 'c> '
}

# _hopdir_free NAME...: unsets the globals; false, before it touches any,
# when one is read-only (zsh stops all it is running at an attempt to
# unset one).
_hopdir_free() {
  \builtin emulate -L zsh
  local name
  # name is read through (P).
  # shellcheck disable=SC2034
  for name; do
    # shellcheck disable=SC2296
    [[ ${(tP)name} != *readonly* ]] || \builtin return 1
  done
  \builtin unset -- "$@"
}

# The list a pick leaves for the next completion on this command line.
_hopdir_forget() {
  _hopdir_free _hopdir_list _hopdir_list_at
}
_hopdir_remember() {
  _hopdir_forget || \builtin return 1
  \builtin typeset -ga _hopdir_list
  \builtin typeset -g _hopdir_list_at="${HISTNO}"
  _hopdir_list=("$@")
}

# _hopdir_retype LINE [WIDGET...]: asks the terminal for its status; its
# answer sets the line to LINE and then runs the widgets, if any.
_hopdir_retype() {
  \builtin emulate -L zsh
  _hopdir_free _hopdir_line _hopdir_then || \builtin return 1
  \builtin typeset -g _hopdir_line="$1"
  \builtin typeset -ga _hopdir_then
  _hopdir_then=("${@:2}")
  \builtin zle -N _hopdir_set_line &&
    \builtin bindkey '\e[0n' _hopdir_set_line &&
    { \builtin print -rn -- $'\e[5n' >/dev/tty; } 2>/dev/null
  \builtin return 0
}

_hopdir_set_line() {
  \builtin emulate -L zsh
  BUFFER=${_hopdir_line-}
  # shellcheck disable=SC2034
  CURSOR=${#BUFFER}
  _hopdir_free _hopdir_line
  \builtin zle reset-prompt
  local widget
  for widget in "${_hopdir_then[@]}"; do
    \builtin zle "${widget}"
  done
}

# --cmd refuses what this code calls: compdef _path_files
# The name hopdir --init --cmd NAME gives: NAME, c by default.
# (An if: a failing test as the last command would make loading fail.)
# Without compinit there is no compdef, and Tab would offer files: an
# interactive shell says so, once, on the terminal.
if \builtin whence compdef >/dev/null; then
  compdef _hopdir_complete HOPDIR_CMD
elif [[ -o interactive ]]; then
  { \builtin print -r -- "hopdir: no completion for HOPDIR_CMD: compinit has not run. Put" \
    "'autoload -Uz compinit && compinit' above the line that loads hopdir." >/dev/tty; } \
    2>/dev/null || \builtin :
fi
