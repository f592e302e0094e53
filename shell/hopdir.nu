# hopdir's c command for nushell.
# Set up: nushell sources only files that are there when it reads its
# configuration, so the code goes to a file first, in env.nu (the file
# $nu.env-path names):
#   hopdir --init nu | save -f ($nu.default-config-dir | path join hopdir.nu)
# and config.nu (the file $nu.config-path names), above any cd of your own,
# reads it:
#   source ($nu.default-config-dir | path join hopdir.nu)
# or reads the installed file:
#   source @HOPDIR_SHARE_DIR@/hopdir.nu
#
# hopdir prints "cd " and a path; c changes to that path literally. Never
# pass hopdir's output to an eval of any kind: a folder named (rm -rf ~)
# would run.
#
# A name is bound where it is read: c uses nushell's own cd, unless a cd
# of the user's was defined before this file. nushell knows every def of a
# file before it reads any body (a cd further down config.nu included), so
# c's body calls cd through an alias of its own, which binds nushell's.
# Failures are errors: hopdir's own (its exit code in $env.LAST_EXIT_CODE,
# or in a catch's exit_code), cd's, or c's own when hopdir's output is no
# path that nushell can hold or its cd can take (bytes that are not UTF-8,
# control characters).

# --cmd refuses what this code calls: is-not-empty str do complete length
# --cmd refuses what this code calls: into error bytes decode encode cd
# --cmd refuses what this code calls: return alias
# The name hopdir --init --cmd NAME gives: NAME, c by default.
# def replaces an alias c.
def --env --wrapped HOPDIR_CMD [...fragments: string] {
  # nushell's own cd, whatever cd the user defines later.
  alias builtin-cd = cd
  # Options that print something of hopdir's own (--help, --list, ...),
  # or that it refuses: hopdir as typed, straight through. Else hopdir
  # reads the arguments as typed (options, a folder first) and prints the
  # cd line (nushell leaves "~" in a string as it is, and hopdir reads a
  # first "~" or "~/..." as the home folder).
  let own = ($fragments | is-not-empty) and ($fragments.0 | str starts-with '-') and (
    (do { ^hopdir --typed prints ...$fragments } | complete).exit_code == 0)
  if $own {
    return (^hopdir --typed c ...$fragments)
  }
  # The cd line as bytes, all of them: a captured string would lose a
  # trailing line feed. After a failure hopdir has said why, its line
  # ended.
  let out = (^hopdir --typed c ...$fragments | into binary)
  if not (($out | bytes starts-with 0x[63 64 20 2F]) or ($out | bytes starts-with 0x[63 64 20 2E 2F])) {
    error make {msg: "HOPDIR_CMD: hopdir printed no path"}
  }
  let bytes = ($out | bytes at 3..)
  # Nushell's strings are UTF-8: a name that is not cannot be reached.
  let path = ($bytes | decode utf-8)
  if ($path | encode utf-8) != $bytes {
    error make {msg: "HOPDIR_CMD: the path is not UTF-8, which nushell cannot hold"}
  }
  # cd drops control characters other than tab and line feed, and escape
  # sequences with them, from its argument: it would land elsewhere.
  if $path =~ '[\x00-\x08\x0B-\x1F]' {
    error make {msg: "HOPDIR_CMD: the path holds a control character, which nushell's cd drops"}
  }
  # cd trims trailing blanks and line ends off its argument; behind a slash
  # there are none, and the slash leaves $env.PWD as it finds it.
  builtin-cd ($path + "/")
}
