# hopdir's key for bash 4.4 and later: Alt-j (ESC j) turns the word at the
# cursor, read as name fragments separated by "/", into the path hopdir
# finds for them, on any command line, and runs nothing: "vim /us/sh/do"
# becomes "vim /usr/share/doc/", "cp notes.txt pr/hop" searches below the
# current folder. With fzf installed and several paths, fzf picks.
# Set up: it comes with eval "$(hopdir --init bash)" in ~/.bashrc, and with the
# installed hopdir.sh, which reads it from beside it; or read it alone:
#   . @HOPDIR_SHARE_DIR@/hopdir-keys.bash
# Another key: set HOPDIR_KEY before that line, in bind's notation, e.g.
# HOPDIR_KEY='\C-xj'. HOPDIR_KEY='' binds no key: that is how to leave it
# out (or leave out the line).
#
# hopdir --typed key reads the word as bash reads it (quotes and
# backslashes go, "~/" is the home folder; a word that would expand, $x,
# $(...), <(...), `...`, ~user, is left alone) and prints the line with the
# path in its place, quoted for bash, a "/" behind it for more typing (see
# man hopdir: Interface for shell code). A search that finds nothing
# leaves the line as it was.
#
# Every builtin is reached past aliases and functions of its name
# (\builtin); working names are locals, fresh whatever a caller gave
# them.

case ${BASH_VERSION-} in
  [5-9]* | 4.[4-9]*)
    # bind -x runs this with the caller's options: a caller's set -e must
    # not end the shell at a search that fails (a function called in a
    # condition runs with it off), and with localvar_inherit a local
    # would start out with the caller's value and attributes.
    _hopdir_key() {
      if \builtin shopt -q localvar_inherit 2>/dev/null; then
        \builtin shopt -u localvar_inherit
        _hopdir_key_line || \builtin :
        \builtin shopt -s localvar_inherit
      else
        _hopdir_key_line || \builtin :
      fi
    }

    # The line with the path found in place of the word at the cursor.
    _hopdir_key_line() {
      # (bash makes no local of a read-only name: then nothing is done.)
      \builtin local _hopdir_left _hopdir_right _hopdir_path 2>/dev/null &&
        \builtin local -a _hopdir_parts 2>/dev/null || \builtin return 0
      _hopdir_left=${READLINE_LINE:0:READLINE_POINT}
      _hopdir_right=${READLINE_LINE:READLINE_POINT}
      # hopdir prints the line in two parts, each NUL-ended: before the
      # cursor and after it; nothing where it has nothing to put there.
      if \command -v fzf >/dev/null 2>&1; then
        # One path is taken without asking. A field range keeps fzf's
        # answer byte for byte; the ":" keeps a line feed at its end.
        # shellcheck disable=SC2312
        _hopdir_path=$(
          \command hopdir --typed key-list bash "${_hopdir_left}" "${_hopdir_right}" |
            \command fzf --read0 --select-1 --exit-0 --no-sort --height=40% --reverse \
              --delimiter='\t' --with-nth=1.. --prompt='hopdir> '
          \builtin printf ':'
        )
        _hopdir_path=${_hopdir_path%:}
        _hopdir_path=${_hopdir_path%$'\n'}
        [[ -n ${_hopdir_path} ]] || \builtin return 0
        # shellcheck disable=SC2312
        \builtin mapfile -d '' -t _hopdir_parts < <(\command hopdir --typed key-put bash \
          "${_hopdir_left}" "${_hopdir_right}" "${_hopdir_path}")
      else
        # shellcheck disable=SC2312
        \builtin mapfile -d '' -t _hopdir_parts < <(\command hopdir --typed key bash \
          "${_hopdir_left}" "${_hopdir_right}")
      fi
      [[ ${#_hopdir_parts[@]} -eq 2 ]] || \builtin return 0
      READLINE_LINE=${_hopdir_parts[0]}${_hopdir_parts[1]}
      READLINE_POINT=${#_hopdir_parts[0]}
    }

    # The key, in each editing mode a user may switch to. (bind warns
    # where there is no line editing, in a shell that is not interactive.)
    # The key is the function's argument: a local would take on a caller's
    # attributes under localvar_inherit.
    _hopdir_key_bind() {
      [[ -n ${1} ]] || \builtin return 0
      \builtin bind -m emacs-standard -x "\"${1}\": _hopdir_key" 2>/dev/null
      \builtin bind -m vi-insert -x "\"${1}\": _hopdir_key" 2>/dev/null
      \builtin bind -m vi-command -x "\"${1}\": _hopdir_key" 2>/dev/null
      \builtin return 0
    }
    if [[ -n ${HOPDIR_KEY+set} ]]; then
      _hopdir_key_bind "${HOPDIR_KEY}"
    else
      _hopdir_key_bind '\ej'
    fi
    \builtin unset -f _hopdir_key_bind
    ;;
  *) ;; # An older bash has no key.
esac
