# shellcheck shell=bash
# Completion for hopdir's c in bash 4.4 and later, read after the sh
# functions (hopdir --init bash prints both; the installed hopdir.sh loads
# this file from beside it).
#
# "c FRAGMENTS <Tab>" offers the paths hopdir finds for them, first
# the one c would go to: in fzf when it is installed, else in bash's own
# list. A completion replaces only the word under the cursor, so to make
# the line "c PATH" it asks the terminal for its status (ESC [5n); the
# answer (ESC [0n) arrives as typed keys, bound for that moment to a macro
# that sets the line (and, for a list, completes "c " to what the paths
# have in common and shows them).
#
# Its locals have names of their own, fresh whatever attributes a caller
# gave those names; the globals it keeps between calls (_hopdir_list,
# _hopdir_list_at, _hopdir_line) are unset before they are set again. bash
# can neither make a local of a read-only name nor unset one: then nothing
# is offered.

_hopdir_complete() {
  \builtin local _hopdir_path 2>/dev/null &&
    \builtin local -a _hopdir_paths 2>/dev/null || \builtin return 0
  \builtin unset COMPREPLY
  # c's only argument, from the list a pick left on this command line.
  if [[ ${COMP_CWORD} -eq 1 ]] && _hopdir_listed "${COMP_WORDS[1]}"; then
    \builtin return 0
  fi
  # hopdir reads the words up to the cursor as bash will (with the line,
  # where COMP_WORDS has a word split at "=" or ":") and takes them as
  # c does (options, a folder first, "~" the home folder): the paths it
  # finds, each quoted for bash, a tab, and as it is; none where hopdir
  # prints for itself (--list, ...) or a word would expand. Its exit code
  # comes last (in a condition: a caller's set -e holds in there).
  # shellcheck disable=SC2312
  \builtin mapfile -d '' -t _hopdir_paths < <(
    if \command hopdir --typed complete bash "${COMP_LINE-}" "${COMP_WORDS[@]:0:COMP_CWORD+1}"; then
      \builtin printf '0\0'
    else
      \builtin printf '%s\0' "$?"
    fi
  )
  case ${_hopdir_paths[-1]} in
    0) \builtin unset '_hopdir_paths[-1]' ;;
    2)
      # A path being typed as c's only argument (hopdir prints it as bash
      # reads it): folders. The folders compgen prints are the answer,
      # whatever its exit code.
      \builtin compopt -o filenames 2>/dev/null
      # shellcheck disable=SC2312
      \builtin mapfile -t COMPREPLY < <(\builtin compgen -d -- "${_hopdir_paths[0]}")
      \builtin return 0
      ;;
    *)
      # hopdir said so on the terminal, its line ended: the line again
      # below it.
      _hopdir_retype redraw-current-line
      \builtin return 0
      ;;
  esac
  [[ ${#_hopdir_paths[@]} -gt 0 ]] || \builtin return 0
  if [[ ${#_hopdir_paths[@]} -gt 1 ]] && \command -v fzf >/dev/null 2>&1; then
    _hopdir_path=$(_hopdir_capture _hopdir_choose builtin "${_hopdir_paths[@]}")
    [[ ${_hopdir_path##*:} == 0 ]] || \builtin return 0
    # The path chosen, without fzf's line end.
    _hopdir_path=${_hopdir_path%:*}
    _hopdir_paths=("${_hopdir_path%?}")
  fi
  # The paths quoted for the shell: each as c's only argument, or on the
  # line the first word (c, as typed) and the only path, or the list for
  # the next Tab.
  if [[ ${#_hopdir_paths[@]} -eq 1 ]]; then
    _hopdir_path=${_hopdir_paths[0]%%$'\t'*}
    if [[ ${COMP_CWORD} -eq 1 ]]; then
      COMPREPLY=("${_hopdir_path}")
    else
      _hopdir_retype '"\e[9~"' "${COMP_WORDS[0]} ${_hopdir_path}"
    fi
    \builtin return 0
  fi
  _hopdir_unset _hopdir_list _hopdir_list_at || \builtin return 0
  _hopdir_list_at=${HISTCMD-}
  _hopdir_list=()
  for _hopdir_path in "${_hopdir_paths[@]}"; do
    _hopdir_list+=("${_hopdir_path%%$'\t'*}")
  done
  if [[ ${COMP_CWORD} -eq 1 ]]; then
    COMPREPLY=("${_hopdir_list[@]}")
  else
    _hopdir_retype '"\e[9~\t\e[8;9~"' "${COMP_WORDS[0]} "
  fi
  \builtin return 0
}

# _hopdir_listed WORD: offers the paths of the list a pick left on this
# command line that begin with WORD; false when there is none (and then
# the list is forgotten).
_hopdir_listed() {
  \builtin local _hopdir_item 2>/dev/null || \builtin return 1
  [[ ${_hopdir_list_at-} == "${HISTCMD-}" && -n ${_hopdir_list[0]+set} ]] || \builtin return 1
  for _hopdir_item in "${_hopdir_list[@]}"; do
    [[ ${_hopdir_item} != "$1"* ]] || COMPREPLY+=("${_hopdir_item}")
  done
  [[ -n ${COMPREPLY[0]+set} ]] && \builtin return 0
  _hopdir_unset _hopdir_list _hopdir_list_at
  \builtin return 1
}

# _hopdir_choose WORD PATH...: fzf's pick among the paths, each shown as
# it is, without the quoted form before its tab (WORD, for
# _hopdir_capture, is builtin).
_hopdir_choose() {
  \builtin shift
  \builtin printf '%s\0' "$@" | _hopdir_fzf 'c> ' --with-nth=2..
}

# _hopdir_unset NAME...: unsets the globals, with any attribute a caller
# gave them: -n a reference itself rather than what it names, -v the rest.
# False for a read-only one.
_hopdir_unset() {
  \builtin unset -n "$@" 2>/dev/null
  \builtin unset -v "$@" 2>/dev/null
}

# _hopdir_retype KEYS [LINE]: binds the terminal's status answer to the
# readline KEYS and asks for it; ESC [9~ among them sets the line to LINE,
# ESC [8;9~ shows the list (a Tab inserts what the paths have in common,
# and would show them only at the Tab after the next).
_hopdir_retype() {
  if [[ $# -gt 1 ]]; then
    _hopdir_unset _hopdir_line || \builtin return 0
    _hopdir_line=$2
  fi
  # (Each failure in a condition: under set -e one at the end of a list
  # would end the shell.)
  if \builtin bind -x '"\e[9~": _hopdir_set_line' 2>/dev/null &&
    \builtin bind '"\e[8;9~": possible-completions' 2>/dev/null &&
    \builtin bind '"\e[0n": '"$1" 2>/dev/null; then
    { \builtin printf '\e[5n' >/dev/tty; } 2>/dev/null || \builtin return 0
  fi
  \builtin return 0
}

_hopdir_set_line() {
  READLINE_LINE=${_hopdir_line-}
  READLINE_POINT=${#READLINE_LINE}
  _hopdir_unset _hopdir_line
}

# The name hopdir --init --cmd NAME gives: NAME, c by default.
if [[ ${BASH_VERSINFO[0]} -gt 4 || (${BASH_VERSINFO[0]} -eq 4 && ${BASH_VERSINFO[1]} -ge 4) ]]; then
  \builtin complete -o nosort -F _hopdir_complete HOPDIR_CMD
fi
