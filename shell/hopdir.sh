# hopdir's c function for sh, bash, zsh, dash, ksh and mksh.
# Set up: add this line to ~/.bashrc, ~/.zshrc, ~/.kshrc, ~/.mkshrc or
# ~/.profile:
#   . /usr/share/hopdir/hopdir.sh
#
# hopdir prints "cd " and a path; this function changes to that path
# literally. Never pass hopdir's output to eval: a folder name such as
# $(rm -rf ~) would run as a command.
#
# A user's aliases are expanded when a function is read, so an alias c
# would turn "c() {" into a definition of something else, and an alias of
# any builtin below would be baked into the body. The first goes before
# the definition; the builtins are called past aliases (a leading
# backslash) and past functions ("command", or "builtin" in zsh, whose
# "command" runs only programs on PATH). A user's function named command
# or builtin itself cannot be got round.
case ${ZSH_VERSION-} in
  '') \command unalias c 2>/dev/null ;;
  *) \builtin unalias c 2>/dev/null ;;
esac

c() {
  # The positional parameters are the only storage that every sh keeps
  # local to a function, so nothing leaks into the caller. The first one
  # holds the word that reaches a builtin: "$1" printf runs the shell's
  # printf whatever the user has defined (an expanded word is never taken
  # for an alias).
  case ${ZSH_VERSION-} in
    '') \command set -- command "$@" ;;
    *) \builtin set -- builtin "$@" ;;
  esac
  # One argument with a separator that names a folder: a path, as the
  # completion inserts it. "./" keeps CDPATH out of a relative one.
  if "$1" [ "$#" -eq 2 ]; then
    case $2 in
      */*)
        if "$1" [ -d "$2" ]; then
          case $2 in
            /*) ;;
            *) "$1" set -- "$1" "./$2" ;;
          esac
          "$1" cd -- "$2" || "$1" return 1
          "$1" return 0
        fi
        ;;
    esac
  fi
  # Options (--help, --list, ...) print what they print, straight through:
  # uncaptured, so --null's bytes and a long listing's flow survive.
  case ${2-} in
    --) ;;
    -?*)
      (
        "$1" shift
        \command hopdir "$@"
      )
      "$1" set -- "$1" "$?"
      if "$1" [ "$2" -eq 1 ]; then
        { "$1" printf '\n' >/dev/tty; } 2>/dev/null || "$1" printf '\n' >&2
      fi
      "$1" return "$2"
      ;;
  esac
  # Then the fragment count and hopdir's output with its exit code behind
  # it. That code also stops the command substitution from eating a
  # trailing newline that belongs to the path. (set +e acts in the
  # substitution only: under a caller's set -e a failing hopdir would end
  # it early. A variable set in the substitution stays there.)
  "$1" set -- "$1" "$(($# - 1))" "$(
    "$1" set +e
    b=$1
    "$b" shift
    \command hopdir "$@"
    "$b" printf ':%s' "$?"
  )"
  "$1" set -- "$1" "$2" "${3%:*}" "${3##*:}"
  if "$1" [ "$4" -ne 0 ]; then
    # hopdir's failure messages have no line end (its usage line has one):
    # end the line where the message went, so the prompt starts afresh.
    if "$1" [ "$4" -eq 1 ] && "$1" [ "$2" -gt 0 ]; then
      { "$1" printf '\n' >/dev/tty; } 2>/dev/null || "$1" printf '\n' >&2
    fi
    "$1" return "$4"
  fi
  case $3 in
    "cd /"*) ;;
    "cd "* | '') "$1" return 1 ;;
    *)
      # Not a cd line: hopdir's own words, passed on as they are.
      "$1" printf '%s' "$3"
      "$1" return 0
      ;;
  esac
  # The shell's own cd, so that cd -, the directory stack and cd hooks keep
  # working, their output included. The path is absolute: CDPATH never
  # applies.
  "$1" cd -- "${3#cd }" || "$1" return 1
}
