# The rows of shell/shells.txt and shell/tests.txt, read for the shell tests
# (run.sh, init.sh, install.sh source this file, in bash): the cells between
# "|", without the blanks around them; in tests.txt "\|" is a "|" of the
# text and "\n" a line end. $src is the source folder.

# trim CELL: the cell's text, without the blanks around it.
trim() {
  local t=${1#"${1%%[! ]*}"}
  t=${t%"${t##*[! ]}"}
  t=${t//$'\1'/|}
  printf '%s' "${t//'\n'/$'\n'}"
}

# each_shell FUNCTION: FUNCTION NAME ALIASES WHAT PIECES INSTALLED TESTS for
# every row of shells.txt, in order; it ends the rows by returning 1. The
# names here begin with m_, so that FUNCTION sets the caller's own.
each_shell() {
  local m_name m_aliases m_what m_pieces m_installed m_tests
  while IFS='|' read -r m_name m_aliases m_what m_pieces m_installed m_tests; do
    case $m_name in '#'* | '') continue ;; esac
    "$1" "$(trim "$m_name")" "$(trim "$m_aliases")" "$(trim "$m_what")" "$(trim "$m_pieces")" \
      "$(trim "$m_installed")" "$(trim "$m_tests")" || break
  done <"$src/shell/shells.txt"
}

# test_row SHELL: its row of tests.txt, in t_runs, t_init, t_cases, t_call,
# t_user, t_then, t_pwd, t_cmd_j and t_dump; fails when it has none.
test_row() {
  local m_line m_name m_runs m_init m_cases m_call m_user m_then m_pwd m_cmd_j m_dump
  while IFS= read -r m_line; do
    m_line=${m_line//'\|'/$'\1'}
    case $m_line in '#'* | '') continue ;; esac
    IFS='|' read -r m_name m_runs m_init m_cases m_call m_user m_then m_pwd m_cmd_j m_dump \
      <<<"$m_line"
    [ "$(trim "$m_name")" = "$1" ] || continue
    t_runs=$(trim "$m_runs") t_init=$(trim "$m_init") t_cases=$(trim "$m_cases")
    t_call=$(trim "$m_call") t_user=$(trim "$m_user") t_then=$(trim "$m_then")
    t_pwd=$(trim "$m_pwd") t_cmd_j=$(trim "$m_cmd_j") t_dump=$(trim "$m_dump")
    return 0
  done <"$src/shell/tests.txt"
  return 1
}
