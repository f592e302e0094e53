# One line of tests/shell/table.txt as its fields, one a line, for a shell
# that cannot split it itself (tcsh): the line in T_LINE, {root}, {tab},
# {name} and {frag} made T_ROOT, a tab, T_NAME and T_NAME up to its first
# backslash. {empty} stays, for the shell to make an empty word; a
# kind's "each " goes.
function put(text, mark, value,   at, out) {
  out = ""
  while ((at = index(text, mark)) > 0) {
    out = out substr(text, 1, at - 1) value
    text = substr(text, at + length(mark))
  }
  return out text
}
BEGIN {
  name = ENVIRON["T_NAME"]
  frag = name
  if ((at = index(name, "\\")) > 0) frag = substr(name, 1, at - 1)
  line = ENVIRON["T_LINE"]
  sub(/^each /, "", line)
  n = split(line, fields, / \| /)
  for (i = 1; i <= n; i++) {
    field = put(fields[i], "{root}", ENVIRON["T_ROOT"])
    field = put(field, "{tab}", "\t")
    field = put(field, "{name}", name)
    print put(field, "{frag}", frag)
  }
}
