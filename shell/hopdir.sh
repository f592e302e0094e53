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
# (Only an alias that is there: unalias fails on one that is not, which
# would end a shell under set -e.)
case ${ZSH_VERSION-} in
  '')
    if \command alias c >/dev/null 2>&1; then \command unalias c; fi
    if \command alias ci >/dev/null 2>&1; then \command unalias ci; fi
    ;;
  *)
    if \builtin alias c >/dev/null 2>&1; then \builtin unalias c; fi
    if \builtin alias ci >/dev/null 2>&1; then \builtin unalias ci; fi
    ;;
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
        { "$1" echo >/dev/tty; } 2>/dev/null || "$1" echo >&2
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
    "$b" echo ":$?"
  )"
  "$1" set -- "$1" "$2" "${3%:*}" "${3##*:}"
  if "$1" [ "$4" -ne 0 ]; then
    # hopdir's failure messages have no line end (its usage line has one):
    # end the line where the message went, so the prompt starts afresh.
    if "$1" [ "$4" -eq 1 ] && "$1" [ "$2" -gt 0 ]; then
      { "$1" echo >/dev/tty; } 2>/dev/null || "$1" echo >&2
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

ci() {
  # As in c: "$1" reaches a builtin past aliases and functions.
  case ${ZSH_VERSION-} in
    '') \command set -- command "$@" ;;
    *) \builtin set -- builtin "$@" ;;
  esac
  # The pick happens in the substitution, where variables stay; it prints
  # the path chosen and a line end, then the exit code: 1 when hopdir
  # found nothing (its message wants a line end), anything else for
  # nothing chosen.
  "$1" set -- "$1" "$(
    "$1" set +e
    b=$1
    "$b" shift
    if \command -v fzf >/dev/null 2>&1; then
      # A field range keeps fzf's answer byte for byte: without one it
      # hands back names that are not UTF-8 changed.
      \command hopdir --list --null -- "$@" |
        \command fzf --read0 --select-1 --exit-0 --no-sort \
          --delimiter='\t' --with-nth=1.. --prompt='ci> '
    else
      \command hopdir --list --null -- "$@" | _hopdir_menu
    fi
    "$b" echo ":$?"
  )"
  "$1" set -- "$1" "${2%:*}" "${2##*:}"
  if "$1" [ "$3" -ne 0 ]; then
    if "$1" [ "$3" -eq 1 ]; then
      { "$1" echo >/dev/tty; } 2>/dev/null || "$1" echo >&2
    fi
    "$1" return 1
  fi
  "$1" set -- "$1" "${2%?}"
  case $2 in
    /*) "$1" cd -- "$2" || "$1" return 1 ;;
    *) "$1" return 1 ;;
  esac
}

# The menu ci shows without fzf: reads hopdir's NUL-ended paths, numbers
# them on the terminal (control characters shown as ?), reads one number
# there and prints that path with a line end. One path is taken without
# asking. Exit code 1 when there is none, 130 when nothing is chosen.
_hopdir_menu() {
  LC_ALL=C \command awk '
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
      \builtin local cur="${COMP_WORDS[COMP_CWORD]}" path q i=1 REPLY
      \builtin local -a frags paths
      \builtin unset COMPREPLY
      # The list a pick left for "c " on this command line, narrowed by what
      # is typed.
      [[ ${_hopdir_list_at-} == "${HISTCMD-}" ]] || \builtin unset _hopdir_list
      if [[ $COMP_CWORD -eq 1 && ${#_hopdir_list[@]} -gt 0 ]]; then
        for q in "${_hopdir_list[@]}"; do
          [[ $q == "$cur"* ]] && COMPREPLY[${#COMPREPLY[@]}]=$q
        done
        [[ ${#COMPREPLY[@]} -gt 0 ]] && \builtin return 0
        \builtin unset _hopdir_list
      fi
      _hopdir_unquote "$cur" || \builtin return 0
      cur=$REPLY
      case $cur in
        */*)
          # A path being typed as c's only argument: folders.
          if [[ $COMP_CWORD -eq 1 ]]; then
            \builtin compopt -o filenames 2>/dev/null
            while IFS= \builtin read -r path; do
              [[ -n $path ]] && COMPREPLY[${#COMPREPLY[@]}]=$path
            done <<EOF
$(\builtin compgen -d -- "$cur")
EOF
          fi
          \builtin return 0
          ;;
      esac
      while [[ $i -lt $COMP_CWORD ]]; do
        _hopdir_unquote "${COMP_WORDS[i]}" || \builtin return 0
        frags[${#frags[@]}]=$REPLY
        i=$((i + 1))
      done
      [[ -n $cur ]] && frags[${#frags[@]}]=$cur
      # Nothing for options, nor for fragments that c would refuse.
      [[ ${#frags[@]} -gt 0 && ${frags[0]} != -?* ]] || \builtin return 0
      for q in "${frags[@]}"; do
        [[ $q == */* ]] && \builtin return 0
      done
      \builtin eval '\builtin mapfile -d "" -t paths < <(\command hopdir --list --null -- "${frags[@]}")'
      if [[ ${#paths[@]} -eq 0 ]]; then
        # hopdir said so on the terminal: give the line back below it.
        { \builtin printf '\n' >/dev/tty; } 2>/dev/null
        _hopdir_retype redraw-current-line
        \builtin return 0
      fi
      if [[ ${#paths[@]} -gt 1 ]] && \command -v fzf >/dev/null 2>&1; then
        # A field range keeps fzf's answer byte for byte.
        path=$(
          \builtin printf '%s\0' "${paths[@]}" |
            \command fzf --read0 --no-sort --delimiter='\t' --with-nth=1.. --prompt='c> '
          \builtin printf x
        )
        path=${path%x}
        [[ -n $path ]] || \builtin return 0
        \builtin unset paths
        paths[0]=${path%?}
      fi
      if [[ ${#paths[@]} -eq 1 ]]; then
        \builtin printf -v q '%q' "${paths[0]}"
        if [[ $COMP_CWORD -eq 1 ]]; then
          COMPREPLY[0]=$q
        else
          _hopdir_line="c $q"
          _hopdir_retype '"\e[9~"'
        fi
        \builtin return 0
      fi
      \builtin unset _hopdir_list
      _hopdir_list_at=${HISTCMD-}
      for path in "${paths[@]}"; do
        \builtin printf -v q '%q' "$path"
        _hopdir_list[${#_hopdir_list[@]}]=$q
        [[ $COMP_CWORD -eq 1 ]] && COMPREPLY[${#COMPREPLY[@]}]=$q
      done
      if [[ $COMP_CWORD -ne 1 ]]; then
        _hopdir_line='c '
        _hopdir_retype '"\e[9~\t"'
      fi
    }
    # Binds the terminal's status answer to $1 and asks for it.
    _hopdir_retype() {
      \builtin bind -x '"\e[9~": _hopdir_set_line' 2>/dev/null &&
        \builtin bind '"\e[0n": '"$1" 2>/dev/null &&
        { \builtin printf '\e[5n' >/dev/tty; } 2>/dev/null
    }
    _hopdir_set_line() {
      READLINE_LINE=$_hopdir_line
      READLINE_POINT=${#READLINE_LINE}
      \builtin unset _hopdir_line
    }
    # Sets REPLY to word $1 without its quotes, as the shell would read it;
    # fails on a word that would expand ($var, $(...), `...`).
    _hopdir_unquote() {
      \builtin local w="$1" c q=''
      REPLY=''
      while [[ -n $w ]]; do
        c=${w:0:1}
        w=${w:1}
        case $q$c in
          "''" | '""') q='' ;;
          "'"?) REPLY+=$c ;;
          '"\')
            [[ $w == [\"\\\$\`]* ]] && {
              c=${w:0:1}
              w=${w:1}
            }
            REPLY+=$c
            ;;
          '"$' | '"`' | '`') \builtin return 1 ;;
          '"'?) REPLY+=$c ;;
          "'" | '"') q=$c ;;
          '\')
            REPLY+=${w:0:1}
            w=${w:1}
            ;;
          '$')
            [[ $w == "'"* ]] || \builtin return 1
            # $'...': up to the first quote that no backslash escapes.
            c=${w#"'"}
            while [[ -n $c && ${c:0:1} != "'" ]]; do
              if [[ ${c:0:1} == '\' ]]; then
                q+=${c:0:2}
                c=${c:2}
              else
                q+=${c:0:1}
                c=${c:1}
              fi
            done
            [[ -n $c ]] || \builtin return 1
            w=${w:$((${#q} + 2))}
            \builtin eval "c=\$'$q'"
            REPLY+=$c
            q=''
            ;;
          *) REPLY+=$c ;;
        esac
      done
      [[ -z $q ]]
    }
    \builtin complete -o nosort -F _hopdir_complete c
    ;;
esac

# Completion for c in zsh, the same as bash's: compsys calls it once
# compinit has run, so source this file after compinit. Completion can
# replace only the word under the cursor; the status request (ESC [5n) and
# its answer, bound for that moment to a widget, set the whole line. Kept
# to what dash, ksh and mksh can parse.
# shellcheck disable=SC2034,SC2296,SC3003,SC3010,SC3043,SC3054
case ${ZSH_VERSION-} in
  ?*)
    _hopdir_complete() {
      \builtin local cur="${(Q)words[CURRENT]}" p i=2
      \builtin local -a frags paths
      # The list a pick left for "c " on this command line.
      [[ ${_hopdir_list_at-} == "$HISTNO" ]] || \builtin unset _hopdir_list
      if [[ $CURRENT -eq 2 && ${#_hopdir_list[@]} -gt 0 ]]; then
        \builtin compadd -V hopdir -- "${_hopdir_list[@]}" && \builtin return 0
        \builtin unset _hopdir_list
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
        \builtin set -A _hopdir_list "${paths[@]}"
        _hopdir_list_at=$HISTNO
        _hopdir_retype 'c ' complete-word
      else
        # The paths replace the word: c's only argument.
        \builtin set -A _hopdir_list "${paths[@]}"
        _hopdir_list_at=$HISTNO
        \builtin compadd -U -V hopdir -- "${paths[@]}"
        \builtin return
      fi
      # Counts as done, so that zsh says nothing of no matches.
      \builtin compadd -U -Q -S '' -- ''
    }
    # Asks the terminal for its status; its answer sets the line to $1 and
    # then runs widget $2, if any.
    _hopdir_retype() {
      _hopdir_line=$1
      _hopdir_then=${2-}
      \builtin zle -N _hopdir_set_line &&
        \builtin bindkey '\e[0n' _hopdir_set_line &&
        { \builtin print -rn -- $'\e[5n' >/dev/tty; } 2>/dev/null
    }
    _hopdir_set_line() {
      BUFFER=$_hopdir_line
      CURSOR=${#BUFFER}
      \builtin unset _hopdir_line
      \builtin zle reset-prompt
      [[ -z $_hopdir_then ]] || \builtin zle "$_hopdir_then"
    }
    # (An if: a failing test as the file's last command would make
    # sourcing it fail.)
    if \builtin type compdef >/dev/null 2>&1; then compdef _hopdir_complete c; fi
    ;;
esac
