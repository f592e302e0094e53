# hopdir's c function for sh, bash, zsh, dash, ksh and mksh.
# Set up: add this line to ~/.bashrc, ~/.zshrc, ~/.kshrc, ~/.mkshrc or
# ~/.profile:
#   . /usr/share/hopdir/hopdir.sh
#
# hopdir prints "cd " and a path; this function changes to that path
# literally. Never pass hopdir's output to eval: a folder name such as
# $(rm -rf ~) would run as a command.

c() {
  # The positional parameters are the only storage that every sh keeps
  # local to a function, so nothing leaks into the caller: first the
  # fragment count, then hopdir's output with its exit code behind it.
  # That code also stops the command substitution from eating a trailing
  # newline that belongs to the path. (set +e acts in the substitution
  # only: under a caller's set -e a failing hopdir would end it early.)
  set -- "$#" "$(set +e; command hopdir "$@"; printf ':%s' "$?")"
  set -- "$1" "${2%:*}" "${2##*:}"
  if [ "$3" -ne 0 ]; then
    # hopdir's failure messages have no line end (its usage line has one):
    # end the line where the message went, so the prompt starts afresh.
    if [ "$3" -eq 1 ] && [ "$1" -gt 0 ]; then
      { printf '\n' >/dev/tty; } 2>/dev/null || printf '\n' >&2
    fi
    return "$3"
  fi
  case $2 in
    "cd /"*) ;;
    *) return 1 ;;
  esac
  set -- "${2#cd }"
  # The shell's own cd, past any function or alias of the user's, so that
  # cd -, the directory stack and cd hooks keep working. zsh's "command"
  # would look for an external cd, hence "builtin" where that exists.
  if [ -n "${BASH_VERSION-}${ZSH_VERSION-}" ]; then
    CDPATH='' builtin cd -- "$1" >/dev/null || return 1
  else
    CDPATH='' command cd -- "$1" >/dev/null || return 1
  fi
}
