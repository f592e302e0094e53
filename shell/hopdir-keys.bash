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
# The word is taken as bash reads it: quotes and backslashes go, "~/" is
# the home folder, and a word that would expand ($x, $(...), <(...),
# `...`, ~user), parentheses and all, is left alone. hopdir --typed key
# takes the word from there: its longest leading part that ends in "/"
# and names a folder is where the search starts ("/" the root, "../",
# "~/", a path the key put there before); without one, the current
# folder. What follows is split at "/" into fragments: "a//b" has an empty
# one, which takes any folder, and a "/" at the end only ends the last.
# The path goes onto the line quoted with printf %q, with a "/" behind it
# for more typing. A search that finds nothing leaves the line as it was.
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

    # Replaces the word at the cursor in READLINE_LINE with the path found.
    _hopdir_key_line() {
      # (bash makes no local of a read-only name: then nothing is done.)
      \builtin local _hopdir_start _hopdir_end _hopdir_word _hopdir_path _hopdir_q \
        2>/dev/null || \builtin return 0
      _hopdir_key_word "${READLINE_LINE}" "${READLINE_POINT}" || \builtin return 0
      if \command -v fzf >/dev/null 2>&1; then
        # hopdir's exit code behind the path picked; one path is taken
        # without asking. A field range keeps fzf's answer byte for byte.
        # (PIPESTATUS holds hopdir's code, which the pipe's own hides:)
        # shellcheck disable=SC2312
        _hopdir_path=$(
          \command hopdir --typed key-list "${_hopdir_word}" |
            \command fzf --read0 --select-1 --exit-0 --no-sort --height=40% --reverse \
              --delimiter='\t' --with-nth=1.. --prompt='hopdir> '
          \builtin printf ':%s' "${PIPESTATUS[0]}"
        )
        _hopdir_q=${_hopdir_path##*:}
        _hopdir_path=${_hopdir_path%:*}
        _hopdir_path=${_hopdir_path%$'\n'}
      else
        _hopdir_path=$(
          \command hopdir --typed key "${_hopdir_word}"
          \builtin printf ':%s' "$?"
        )
        _hopdir_q=${_hopdir_path##*:}
        _hopdir_path=${_hopdir_path%:*}
        [[ ${_hopdir_path} == "cd /"* ]] && _hopdir_path=${_hopdir_path#cd }
      fi
      if [[ ${_hopdir_q} != 0 ]]; then
        # hopdir's message has no line end: bash draws the line again
        # below it.
        { \builtin printf '\n' >/dev/tty; } 2>/dev/null
        \builtin return 0
      fi
      [[ ${_hopdir_path} == /* ]] || \builtin return 0
      \builtin printf -v _hopdir_q '%q' "${_hopdir_path}"
      [[ ${_hopdir_path} == */ ]] || _hopdir_q+=/
      READLINE_LINE=${READLINE_LINE:0:_hopdir_start}${_hopdir_q}${READLINE_LINE:_hopdir_end}
      READLINE_POINT=$((_hopdir_start + ${#_hopdir_q}))
    }

    # _hopdir_key_word LINE POINT: sets the caller's _hopdir_start and
    # _hopdir_end to where the word at POINT (under the cursor or just
    # before it) begins and ends in LINE, and _hopdir_word to that word as
    # bash reads it. Fails on an empty word or one that would expand.
    _hopdir_key_word() {
      \builtin local _hopdir_i=0 _hopdir_ch _hopdir_in='' _hopdir_raw='' _hopdir_bad='' \
        _hopdir_depth 2>/dev/null || \builtin return 1
      _hopdir_start=0
      _hopdir_word=''
      while [[ ${_hopdir_i} -lt ${#1} ]]; do
        _hopdir_ch=${1:_hopdir_i:1}
        case ${_hopdir_in} in
          "'")
            if [[ ${_hopdir_ch} == "'" ]]; then
              _hopdir_in=''
            else
              _hopdir_word+=${_hopdir_ch}
            fi
            ;;
          '"')
            case ${_hopdir_ch} in
              '"') _hopdir_in='' ;;
              \\)
                _hopdir_ch=${1:_hopdir_i+1:1}
                case ${_hopdir_ch} in
                  [\"\\\$\`]) _hopdir_word+=${_hopdir_ch} ;;
                  $'\n') ;;
                  *) _hopdir_word+=\\${_hopdir_ch} ;;
                esac
                _hopdir_i=$((_hopdir_i + 1))
                ;;
              '$' | '`') _hopdir_bad=1 ;;
              *) _hopdir_word+=${_hopdir_ch} ;;
            esac
            ;;
          '$')
            # $'...': up to the first quote that no backslash escapes,
            # then decoded by bash itself (nothing in it can expand).
            case ${_hopdir_ch} in
              "'")
                \builtin eval "_hopdir_ch=\$'${_hopdir_raw}'"
                _hopdir_word+=${_hopdir_ch}
                _hopdir_raw=''
                _hopdir_in=''
                ;;
              \\)
                _hopdir_raw+=${1:_hopdir_i:2}
                _hopdir_i=$((_hopdir_i + 1))
                ;;
              *) _hopdir_raw+=${_hopdir_ch} ;;
            esac
            ;;
          *)
            if [[ ${_hopdir_ch} == [\$\<\>] && ${1:_hopdir_i+1:1} == '(' ]]; then
              # $(...), $((...)), <(...) and >(...) would expand: the word
              # goes on to the parenthesis that closes them.
              _hopdir_bad=1
              _hopdir_depth=0
              while [[ $((_hopdir_i += 1)) -lt ${#1} ]]; do
                case ${1:_hopdir_i:1} in
                  '(') _hopdir_depth=$((_hopdir_depth + 1)) ;;
                  ')') [[ $((_hopdir_depth -= 1)) -gt 0 ]] || \builtin break ;;
                  *) ;;
                esac
              done
              _hopdir_ch=''
            fi
            case ${_hopdir_ch} in
              '') ;;
              [[:blank:]] | $'\n' | [\;\&\|\<\>\(\)])
                [[ ${_hopdir_i} -ge $2 ]] && \builtin break
                _hopdir_start=$((_hopdir_i + 1))
                _hopdir_word=''
                _hopdir_bad=''
                ;;
              \\)
                [[ ${1:_hopdir_i+1:1} == $'\n' ]] || _hopdir_word+=${1:_hopdir_i+1:1}
                _hopdir_i=$((_hopdir_i + 1))
                ;;
              "'" | '"') _hopdir_in=${_hopdir_ch} ;;
              '$')
                if [[ ${1:_hopdir_i+1:1} == "'" ]]; then
                  _hopdir_in='$'
                  _hopdir_i=$((_hopdir_i + 1))
                else
                  _hopdir_bad=1
                fi
                ;;
              '`') _hopdir_bad=1 ;;
              '~')
                if [[ ${_hopdir_i} -gt ${_hopdir_start} ]]; then
                  _hopdir_word+='~'
                elif [[ ${1:_hopdir_i+1:1} == / && -n ${HOME-} ]]; then
                  _hopdir_word+=${HOME%/}
                else
                  _hopdir_bad=1
                fi
                ;;
              *) _hopdir_word+=${_hopdir_ch} ;;
            esac
            ;;
        esac
        _hopdir_i=$((_hopdir_i + 1))
      done
      _hopdir_end=${_hopdir_i}
      [[ -z ${_hopdir_bad} && ${_hopdir_in} != '$' && -n ${_hopdir_word} ]]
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
