# The c command in nushell on folders with hostile names. Run as:
#   nu --no-config-file -c "const fnfile = 'FILE'; source 'cases.nu'"
# (source takes only a constant), the tree's script in $T_TREE, with
# hopdir on PATH and no controlling terminal, so that hopdir's messages
# and the command's line end both reach standard error. A def sees no outer let, so the helpers take the
# tree's top and the scratch folder as arguments.

# Names that exist before the file is read stay as they are: an alias c is
# replaced, and a hopdir of the user's is never called.
alias c = print "the old alias c"
def hopdir [...args] { ^touch $"($env.TMPDIR? | default /tmp)/hopdir-hijacked" }

source $fnfile

# A cd of the user's, defined after the file was read, as a user's
# config.nu may define one past the line that sources it: nushell knows
# every def of a file before it reads any body, so c's body may call this
# one. It is nushell's own cd (bound through an alias in the body, out of
# reach of this def) but while c runs in an own row, when it only leaves a
# file behind.
def --env cd [path?: string] {
  alias builtin-cd = cd
  if $env.T_ARMED? == '1' {
    ^touch $"($env.TMPDIR)/own-cd"
  } else if $path == null {
    builtin-cd
  } else {
    builtin-cd $path
  }
}

def fail [tmp: string, msg: string] {
  print --stderr $"FAIL: ($msg)"
  $"($msg)\n" | save --append $"($tmp)/fails"
}

def size [file: string] {
  open --raw $file | into binary | bytes length
}

# c with the fragments, its output in $tmp/out and $tmp/err; in an own row
# ($env.T_OWN set), with the user's cd armed while c runs.
def --env try-c [tmp: string, frags: list<string>] {
  if $env.T_OWN? == '1' { $env.T_ARMED = '1' }
  let err = try { c ...$frags o> $"($tmp)/out" e> $"($tmp)/err"; null } catch {|e| $e }
  hide-env -i T_ARMED
  if $err != null { error make $err }
}

# c with the fragments, from the tree's top, must land in $root/$name, print
# nothing, and cd - must go back.
def --env reach [root: string, tmp: string, name: string, ...frags: string] {
  cd $root
  let what = $"c ($frags | to nuon)"
  try {
    try-c $tmp $frags
  } catch {|e|
    fail $tmp $"($what): ($e.msg)"
  }
  let want = $"($root)/($name)"
  if $env.PWD != $want {
    fail $tmp $"($what): in ($env.PWD | to nuon), not in ($want | to nuon)"
  }
  # Where a program started now would be, line feeds and all.
  if (^pwd -P | into binary) != ($"($want)\n" | encode utf-8) {
    fail $tmp $"($what): the physical folder is not ($want | to nuon)"
  }
  if (size $"($tmp)/out") != 0 { fail $tmp $"($what): printed something" }
  if (size $"($tmp)/err") != 0 { fail $tmp $"($what): wrote to standard error" }
  cd -
  if $env.PWD != $root { fail $tmp $"($what): cd - went to ($env.PWD | to nuon)" }
}

# c with the fragments must fail, with hopdir's exit code $code where that
# is given, stay where it was and print nothing.
def --env refuse [root: string, tmp: string, code: any, ...frags: string] {
  cd $root
  let what = $"c ($frags | to nuon)"
  let err = try {
    try-c $tmp $frags
    null
  } catch {|e| $e }
  if $err == null {
    fail $tmp $"($what): no error"
  } else if $code != null and $err.exit_code? != $code {
    fail $tmp $"($what): exit code ($err.exit_code?), not ($code)"
  }
  if $env.PWD != $root { fail $tmp $"($what): moved to ($env.PWD | to nuon)" }
  if (size $"($tmp)/out") != 0 { fail $tmp $"($what): printed something" }
}

# One case of the table (tests/shell/table.txt), its fields after the
# kind's.
def --env row [root: string, tmp: string, kind: string, want: string, ...typed: string] {
  if $kind == 'reach' {
    reach $root $tmp $want ...$typed
  } else if $kind == 'refuse' {
    refuse $root $tmp ($want | into int) ...$typed
  } else if $kind == 'says' {
    refuse $root $tmp ($want | into int) ...($typed | skip 1)
    let text = (open --raw $"($tmp)/err" | into binary)
    if $text != ($"($typed.0)\n" | encode utf-8) {
      fail $tmp $"c ($typed | skip 1 | to nuon): standard error ($text | to nuon)"
    }
  } else if $kind == 'ends' {
    refuse $root $tmp ($want | into int) ...$typed
    let text = (open --raw $"($tmp)/err" | into binary)
    if ($text | bytes ends-with 0x[0a]) != true or ($text | bytes ends-with 0x[0a 0a]) {
      fail $tmp $"c ($typed | to nuon): standard error ends ($text | to nuon)"
    }
  } else if $kind == 'stub' {
    # c's own failures are errors without hopdir's exit code.
    let code = if $typed.0 == '0' { null } else { $want | into int }
    with-env {PATH: ($env.PATH | prepend $env.T_STUB), STUB_RC: $typed.0, STUB_OUT: $typed.1} {
      refuse $root $tmp $code x
    }
    if ($typed.0 | into int) > 1 and (size $"($tmp)/err") != 0 {
      fail $tmp $"c x, hopdir exiting with ($typed.0): wrote to standard error"
    }
  } else if $kind == 'shows' {
    # Through a file: a value captured would lose its line end.
    cd $root
    try-c $tmp ($typed | skip 1)
    let printed = (open --raw $"($tmp)/out" | into binary)
    if $env.PWD != $root or $printed != ($"($typed.0)\n" | encode utf-8) {
      fail $tmp $"c ($typed | skip 1 | to nuon): printed ($printed | to nuon), in ($env.PWD)"
    }
  } else {
    cd $root
    let printed = (c ...$typed | into string)
    if $env.PWD != $root or ($printed | is-empty) {
      fail $tmp $"c ($typed | to nuon): printed ($printed | to nuon), in ($env.PWD)"
    }
  }
}

let tmp = (^mktemp -d | str trim)
let root = $"($tmp)/tree"
mkdir $root $"($tmp)/stub"
let root = ($root | path expand)
$env.TMPDIR = $tmp
# Less the one that nushell sets after a failed program, as sh sets $?,
# and OLDPWD, which its cd sets, as sh's does (an environment may start
# without it).
let env_before = ($env | columns | where $it not-in [LAST_EXIT_CODE OLDPWD] | sort)

# The tree's names, as bytes: one that is not UTF-8 cannot be a nushell
# string, and c must refuse it.
let listed = (^sh $env.T_TREE $root | into binary | bytes split 0x[0a] | where ($it | bytes length) > 0)
let names = ($listed | each {|n| $n | decode utf-8 } | where {|n|
  ($n | encode utf-8) in $listed and not ($n | str starts-with "esc\e")
})
if ($listed | length) != ($names | length) + 2 {
  fail $tmp "the tree should have one name that is not UTF-8 and one with an escape"
}

reach $root $tmp 'a;b' '.a;b'
# A cd of the user's, defined after the file was read, is not the one c
# runs.
do {
  def --env cd [...args] { ^touch $"($env.TMPDIR)/cd-hijacked" }
  c '.a;b'
  if $env.PWD != $"($root)/a;b" { fail $tmp $"with a user's cd: in ($env.PWD | to nuon)" }
}
if ($"($tmp)/cd-hijacked" | path exists) { fail $tmp "the user's cd ran" }
if ($"($tmp)/hopdir-hijacked" | path exists) { fail $tmp "the user's hopdir ran" }

# Names that nushell cannot hold (not UTF-8) or its cd cannot take (an
# escape sequence, which it would drop), found by hopdir, refused by c.
for frag in [.bad .esc] {
  refuse $root $tmp null $frag
  if (size $"($tmp)/err") != 0 { fail $tmp $"c ($frag): wrote to standard error" }
}

# The cases every shell runs (tests/shell/table.txt), those of each name
# once for every name of the tree that nushell can hold; passes rows are
# sh's and fish's: c here refuses output that is not a cd line. nushell
# leaves a "~" in c's arguments as it is, as the home rows have it.
for line in (open --raw $env.T_TABLE | lines | where {|l| $l != '' and not ($l | str starts-with '#') and not ($l | str starts-with 'passes ') }) {
  let f = ($line | split row ' | ' | each {|x|
    $x | str replace -a '{root}' $root | str replace -a '{tab}' "\t" | str replace -a '{empty}' ''
  })
  if ($f.0 | str starts-with 'home ') {
    with-env {HOME: $root} { row $root $tmp ($f.0 | str substring 5..) $f.1 ...($f | skip 2) }
  } else if ($f.0 | str starts-with 'own ') {
    with-env {T_OWN: '1'} { row $root $tmp ($f.0 | str substring 4..) $f.1 ...($f | skip 2) }
    if ($"($tmp)/own-cd" | path exists) {
      fail $tmp $"($line): the user's cd ran"
      rm $"($tmp)/own-cd"
    }
  } else if ($f.0 | str starts-with 'each ') {
    for name in ($names ++ ["nl\n" "em\nbed"]) {
      let frag = ($name | split row '\' | first)
      let g = ($f | skip 1 | each {|x| $x | str replace -a '{name}' $name | str replace -a '{frag}' $frag })
      row $root $tmp ($f.0 | str substring 5..) $g.0 ...($g | skip 1)
    }
  } else {
    row $root $tmp $f.0 $f.1 ...($f | skip 2)
  }
}

if (^find $tmp -name 'canary*' | str trim) != '' { fail $tmp "a name ran as a command" }

# Output that breaks the contract, from a stand-in that prints the file
# $STUB_OUT.
"#!/bin/sh\ncat \"$STUB_OUT\"\nexit \"$STUB_RC\"\n" | save $"($tmp)/stub/hopdir"
^chmod +x $"($tmp)/stub/hopdir"
# Decoys where cd would land if c let it drop an escape sequence, or if c
# took the bytes that are not UTF-8 for replacement characters.
mkdir $"($root)/esc" $"($root)/bad\u{FFFD}\u{FFFD}"
let outs = [
  ($"ls ($root)/a;b" | encode utf-8) ($"cd ($root)/esc\e[1m" | encode utf-8)
  (($"cd ($root)/bad" | encode utf-8) | bytes add --end 0x[FF FE])
]
with-env {PATH: ($env.PATH | prepend $"($tmp)/stub"), STUB_OUT: $"($tmp)/stub/out", STUB_RC: '0'} {
  for out in $outs {
    $out | save --force $env.STUB_OUT
    refuse $root $tmp null x
  }
}

let env_after = ($env | columns | where $it not-in [LAST_EXIT_CODE OLDPWD] | sort)
if $env_before != $env_after {
  fail $tmp $"variables of the environment came or went: ($env_before | append $env_after | uniq --unique | to nuon)"
}
# Commands: nushell's own, the ones above, and c.
let own = (^$nu.current-exe --no-config-file -c 'scope commands | where type == custom | get name | to nuon' | from nuon)
for name in (scope commands | where type == custom | get name) {
  if $name not-in ($own ++ [c cd fail size try-c reach refuse row hopdir]) {
    fail $tmp $"the file left a command ($name)"
  }
}

let failed = ($"($tmp)/fails" | path exists)
cd /
rm -rf $tmp
if $failed { exit 1 }
