# hopdir's key for zsh: Alt-j (ESC j) turns the word at the cursor, read
# as name fragments separated by "/", into the path hopdir finds for them,
# on any command line, and runs nothing: "vim /us/sh/do" becomes
# "vim /usr/share/doc/", "cp notes.txt pr/hop" searches below the current
# folder. With fzf installed and several paths, fzf picks.
# Set up: it comes with eval "$(hopdir --init zsh)" in ~/.zshrc, and with the
# installed hopdir.sh, which reads it from beside it; or read it alone:
#   . @HOPDIR_SHARE_DIR@/hopdir-keys.zsh
# Another key: set HOPDIR_KEY before that line, in bindkey's notation, e.g.
# HOPDIR_KEY='^Xj'. HOPDIR_KEY='' binds no key: that is how to leave it out
# (or leave out the line). The widget is _hopdir_key, for bindkey.
#
# The word is taken as zsh reads it: quotes and backslashes go, "~/" is
# the home folder, and a word that would expand ($x, $(...), `...`, ~user,
# =cmd) or a redirection is left alone. hopdir --typed key takes the word
# from there: its longest leading part that ends in "/" and names a folder
# is where the search starts ("/" the root, "../", "~/", a path the key put
# there before); without one, the current folder. What follows is split at
# "/" into fragments: "a//b" has an empty one, which takes any folder, and
# a "/" at the end only ends the last. The path goes onto the line quoted
# with ${(q)...}, "~" escaped too (after "=" it is a home folder under
# magic_equal_subst), with a "/" behind it for more typing. A search that
# finds nothing leaves the line as it was.
#
# Every builtin is reached past aliases and functions of its name
# (\builtin); working names are locals, and the widget runs with zsh's own
# options whatever the caller set.

_hopdir_key() {
  \builtin emulate -L zsh
  \builtin local _hopdir_left='' _hopdir_joined _hopdir_word _hopdir_out _hopdir_code _hopdir_q \
    _hopdir_fzf=''
  \builtin local -a _hopdir_words
  # The word: its part before the cursor is the last word zsh's lexer finds
  # there, if the buffer ends with it; the rest, the first word after it.
  _hopdir_words=(${(z)LBUFFER})
  if [[ ${#_hopdir_words} -gt 0 && ${LBUFFER} == *"${_hopdir_words[-1]}" ]]; then
    _hopdir_left=${_hopdir_words[-1]}
  fi
  _hopdir_joined=${_hopdir_left}${RBUFFER}
  _hopdir_words=(${(z)_hopdir_joined})
  [[ ${#_hopdir_words} -gt 0 && ${_hopdir_joined} == "${_hopdir_words[1]}"* ]] ||
    \builtin return 0
  _hopdir_key_word "${_hopdir_words[1]}" || \builtin return 0
  if \builtin whence -p fzf >/dev/null 2>&1; then
    # hopdir's exit code behind the path picked; one path is taken
    # without asking. A field range keeps fzf's answer byte for byte.
    _hopdir_out=$(
      \command hopdir --typed key-list "${_hopdir_word}" |
        \command fzf --read0 --select-1 --exit-0 --no-sort --height=40% --reverse \
          --delimiter='\t' --with-nth=1.. --prompt='hopdir> '
      \builtin print -rn -- ":${pipestatus[1]}"
    )
    _hopdir_code=${_hopdir_out##*:}
    _hopdir_out=${_hopdir_out%:*}
    _hopdir_out=${_hopdir_out%$'\n'}
    _hopdir_fzf=1
  else
    _hopdir_out=$(
      \command hopdir --typed key "${_hopdir_word}"
      \builtin print -rn -- ":$?"
    )
    _hopdir_code=${_hopdir_out##*:}
    _hopdir_out=${_hopdir_out%:*}
    [[ ${_hopdir_out} == "cd /"* ]] && _hopdir_out=${_hopdir_out#cd }
  fi
  if [[ ${_hopdir_code} != 0 ]]; then
    # hopdir's message has no line end: the line is drawn again below it.
    \builtin zle -I
    \builtin return 0
  fi
  # The prompt again, where fzf may have drawn.
  [[ -z ${_hopdir_fzf} ]] || \builtin zle reset-prompt
  [[ ${_hopdir_out} == /* ]] || \builtin return 0
  _hopdir_key_quote "${_hopdir_out}"
  [[ ${_hopdir_out} == */ ]] || _hopdir_q+=/
  RBUFFER=${RBUFFER:$((${#_hopdir_words[1]} - ${#_hopdir_left}))}
  LBUFFER=${LBUFFER:0:$((${#LBUFFER} - ${#_hopdir_left}))}${_hopdir_q}
}

# _hopdir_key_word WORD: sets the caller's _hopdir_word to WORD as zsh reads
# it. Fails on an empty word, one that would expand or a redirection.
_hopdir_key_word() {
  \builtin local _hopdir_i=1 _hopdir_ch _hopdir_in=''
  while [[ ${_hopdir_i} -le ${#1} ]]; do
    _hopdir_ch=${1[_hopdir_i]}
    case ${_hopdir_in}${_hopdir_ch} in
      "'" | '"') _hopdir_in=${_hopdir_ch} ;;
      "''" | '""' | "\$'") _hopdir_in='' ;;
      "'"?) ;;
      \\ | '"\' | "\$\\") _hopdir_i=$((_hopdir_i + 1)) ;;
      '"$' | '"`' | '`' | [\;\&\|\<\>\(\)]) \builtin return 1 ;;
      '$')
        [[ ${1[_hopdir_i + 1]} == "'" ]] || \builtin return 1
        _hopdir_in='$'
        _hopdir_i=$((_hopdir_i + 1))
        ;;
      *) ;;
    esac
    _hopdir_i=$((_hopdir_i + 1))
  done
  case ${1} in
    '~/'*) [[ -n ${HOME-} ]] || \builtin return 1 ;;
    '~'* | '='*) \builtin return 1 ;;
    *) ;;
  esac
  # An open quote at the end is closed, as the key replaces the whole word.
  case ${_hopdir_in} in
    '$') \builtin return 1 ;;
    ?) _hopdir_word=${(Q)${:-${1}${_hopdir_in}}} ;;
    *) _hopdir_word=${(Q)1} ;;
  esac
  [[ ${1} == '~/'* ]] && _hopdir_word=${HOME%/}${_hopdir_word#\~}
  [[ -n ${_hopdir_word} ]]
}

# _hopdir_key_quote PATH: sets the caller's _hopdir_q to PATH quoted as
# ${(q)...} quotes it, with each "~" outside $'...' escaped as well.
_hopdir_key_quote() {
  \builtin local _hopdir_in=${(q)1} _hopdir_i=1 _hopdir_ch _hopdir_dollar=''
  _hopdir_q=''
  while [[ ${_hopdir_i} -le ${#_hopdir_in} ]]; do
    _hopdir_ch=${_hopdir_in[_hopdir_i]}
    if [[ -n ${_hopdir_dollar} ]]; then
      # Inside $'...': up to the first quote that no backslash escapes.
      if [[ ${_hopdir_ch} == \\ ]]; then
        _hopdir_ch+=${_hopdir_in[_hopdir_i + 1]}
        _hopdir_i=$((_hopdir_i + 1))
      elif [[ ${_hopdir_ch} == "'" ]]; then
        _hopdir_dollar=''
      fi
    else
      case ${_hopdir_ch} in
        \\)
          _hopdir_ch+=${_hopdir_in[_hopdir_i + 1]}
          _hopdir_i=$((_hopdir_i + 1))
          ;;
        '$')
          _hopdir_ch+=${_hopdir_in[_hopdir_i + 1]}
          _hopdir_i=$((_hopdir_i + 1))
          _hopdir_dollar=1
          ;;
        '~') _hopdir_ch=\\~ ;;
        *) ;;
      esac
    fi
    _hopdir_q+=${_hopdir_ch}
    _hopdir_i=$((_hopdir_i + 1))
  done
}

# The key, in the emacs and both vi keymaps. (The file's last command must
# not fail: a caller's errexit would end the sourcing.)
_hopdir_key_bind() {
  \builtin local _hopdir_k='\ej' _hopdir_map
  [[ -z ${HOPDIR_KEY+set} ]] || _hopdir_k=${HOPDIR_KEY}
  [[ -n ${_hopdir_k} ]] || \builtin return 0
  # Only where a line is edited: zle -N would load the line editor, and
  # its variables, into a shell that runs a script.
  [[ -o interactive ]] || \builtin return 0
  \builtin zle -N _hopdir_key 2>/dev/null || \builtin return 0
  for _hopdir_map in emacs viins vicmd; do
    \builtin bindkey -M "${_hopdir_map}" "${_hopdir_k}" _hopdir_key 2>/dev/null
  done
  \builtin return 0
}
_hopdir_key_bind
\builtin unset -f _hopdir_key_bind
