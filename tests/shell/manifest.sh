# The records of shell/shells.txt, read for the shell tests and CI (run.sh,
# init.sh, install.sh and .ci/shell-functions.sh source this file, in
# bash; cmake/shells.cmake reads the same file for the build). $src is the
# source folder. A record starts at its "name:" line; a field is "KEY:
# VALUE", and lines after it that begin with two blanks are more lines of
# its value; a "#" at a line's start is a comment.

# The fields, as m_value[NAME/KEY]; m_names, the records' names in order.
declare -A m_value=()
m_names=()
m_read() {
  local line name='' key=''
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in
      '#'* | '') ;;
      '  '*)
        [ -n "$key" ] || return 1
        m_value[$name/$key]+=${m_value[$name/$key]:+$'\n'}${line#  }
        ;;
      *:*)
        key=${line%%:*} line=${line#*:}
        line=${line#"${line%%[! ]*}"}
        if [ "$key" = name ]; then
          name=$line
          m_names+=("$name")
        fi
        m_value[$name/$key]=$line
        ;;
      *) return 1 ;;
    esac
  done <"$src/shell/shells.txt"
}
m_read || { echo "FAIL: shell/shells.txt: a line that is neither a field nor a line of one"; exit 1; }

# field NAME KEY [SHELL]: the record NAME's KEY, SHELL's own ("KEY
# (SHELL):") where it has one; empty where it has none.
field() {
  if [ -n "${3-}" ] && [ -n "${m_value[$1/$2 ($3)]+set}" ]; then
    printf '%s' "${m_value[$1/$2 ($3)]}"
  else
    printf '%s' "${m_value[$1/$2]-}"
  fi
}

# every KEY: the words of KEY in every record, in order, a blank after each
# record's.
every() {
  local m_name
  for m_name in "${m_names[@]}"; do
    printf '%s ' "$(field "$m_name" "$1")"
  done
}

# each_shell FUNCTION: FUNCTION NAME ALIASES WHAT PIECES INSTALLED TESTS for
# every record, in order; it ends the records by returning 1.
each_shell() {
  local m_name
  for m_name in "${m_names[@]}"; do
    "$1" "$m_name" "$(field "$m_name" aliases)" "$(field "$m_name" 'c is')" \
      "$(field "$m_name" pieces)" "$(field "$m_name" installed)" "$(field "$m_name" tests)" || break
  done
}

# tested_in SHELL: the name of the record whose tests run in SHELL; fails
# when there is none.
tested_in() {
  local m_name
  for m_name in "${m_names[@]}"; do
    case " $(field "$m_name" tests) " in *" $1 "*)
      printf '%s' "$m_name"
      return 0
      ;;
    esac
  done
  return 1
}

# test_row SHELL: the record that tests SHELL, its name in t_record, and
# how the tests start SHELL, in t_runs, t_init, t_cases, t_call, t_user,
# t_then, t_pwd, t_cmd_j and t_dump; fails when no record tests it.
test_row() {
  local m_name
  m_name=$(tested_in "$1") || return 1
  t_record=$m_name
  t_runs=$(field "$m_name" 'runs as' "$1") t_init=$(field "$m_name" start-up "$1")
  t_cases=$(field "$m_name" runner "$1") t_call=$(field "$m_name" call "$1")
  t_user=$(field "$m_name" 'user c' "$1") t_then=$(field "$m_name" then "$1")
  t_pwd=$(field "$m_name" pwd "$1") t_cmd_j=$(field "$m_name" 'cmd j' "$1")
  t_dump=$(field "$m_name" dump "$1")
}
