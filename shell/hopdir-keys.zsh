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
# hopdir --typed key reads the word as zsh reads it (quotes and
# backslashes go, "~/" is the home folder; a word that would expand, $x,
# $(...), `...`, ~user, =cmd, or a redirection is left alone) and prints
# the line with the path in its place, quoted for zsh, a "/" behind it for
# more typing (see man hopdir: Interface for shell code). A search that
# finds nothing leaves the line as it was.
#
# Every builtin is reached past aliases and functions of its name
# (\builtin); working names are locals, and the widget runs with zsh's own
# options whatever the caller set.

_hopdir_key() {
  \builtin emulate -L zsh
  \builtin local _hopdir_out _hopdir_path _hopdir_fzf=''
  # hopdir prints the line in two parts, each NUL-ended: before the cursor
  # and after it; nothing where it has nothing to put there. Its exit code
  # goes behind, which also keeps a line feed at the end.
  if \builtin whence -p fzf >/dev/null 2>&1; then
    # One path is taken without asking. A field range keeps fzf's answer
    # byte for byte.
    _hopdir_path=$(
      \command hopdir --typed key-list zsh "${LBUFFER}" "${RBUFFER}" |
        \command fzf --read0 --select-1 --exit-0 --no-sort --height=40% --reverse \
          --delimiter='\t' --with-nth=1.. --prompt='hopdir> '
      \builtin print -rn -- ":${pipestatus[1]}"
    )
    _hopdir_fzf=1
    _hopdir_out=:${_hopdir_path##*:}
    _hopdir_path=${${_hopdir_path%:*}%$'\n'}
    [[ -z ${_hopdir_path} ]] ||
      _hopdir_out=$(\command hopdir --typed key-put zsh "${LBUFFER}" "${RBUFFER}" "${_hopdir_path}"
      \builtin print -rn -- ":$?")
  else
    _hopdir_out=$(\command hopdir --typed key zsh "${LBUFFER}" "${RBUFFER}"
    \builtin print -rn -- ":$?")
  fi
  if [[ ${_hopdir_out##*:} != 0 ]]; then
    # hopdir's message ends its line: the line is drawn again below it.
    \builtin zle -I
    \builtin return 0
  fi
  # The prompt again, where fzf may have drawn.
  [[ -z ${_hopdir_fzf} ]] || \builtin zle reset-prompt
  _hopdir_out=${_hopdir_out%:*}
  [[ -n ${_hopdir_out} ]] || \builtin return 0
  LBUFFER=${_hopdir_out%%$'\0'*}
  _hopdir_out=${_hopdir_out#*$'\0'}
  RBUFFER=${_hopdir_out%$'\0'}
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
