# The c function in elvish on folders with hostile names. Run as:
# elvish cases.elv FUNCTION-FILE SHELL TERM-PY, with hopdir on PATH, the
# tree's script in $T_TREE, and no controlling terminal, so that hopdir's
# messages and the function's line end both reach standard error.

use str

var fnfile = $args[0]
var tmp = (e:mktemp -d)
var root = $tmp/tree
e:mkdir $root $tmp/decoy
cd $root
set root = $pwd
var names = [(e:sh $E:T_TREE $root | from-lines) "nl\n" "em\nbed"]
var fails = 0
# Declared before the functions that call it, or they would look for a
# program named c.
var c~

fn fail {|msg|
  echo 'FAIL: '$msg >&2
  set fails = (+ $fails 1)
}

# Runs c with the arguments from the tree's top: the exception, if any, is
# returned; its output goes to $tmp/out and $tmp/err.
fn try-c {|@frags|
  cd $root
  e:rm -f $tmp/hook
  put ?(c $@frags > $tmp/out 2> $tmp/err)
}

# c with the arguments must land in $root/$name, print nothing, and run
# the after-chdir hook once.
fn reach {|name @frags|
  var e = (try-c $@frags)
  if (not $e) { fail 'c '(to-string $frags)': '(to-string $e[reason]) }
  if (not-eq $pwd $root/$name) { fail 'c '(to-string $frags)': in ['$pwd'], not in ['$root/$name']' }
  if (not-eq (slurp < $tmp/out) '') { fail 'c '(to-string $frags)': printed something' }
  if (not-eq (slurp < $tmp/err) '') { fail 'c '(to-string $frags)': wrote to standard error' }
  if (not-eq (slurp < $tmp/hook) "hook\n") { fail 'c '(to-string $frags)': the cd hook did not run once' }
}

# c with the arguments must raise an exception, with hopdir's exit status
# $code where that is a number, stay and print nothing.
fn refuse {|code @frags|
  var e = (try-c $@frags)
  if $e {
    fail 'c '(to-string $frags)': no exception'
  } elif (and (has-key $e[reason] type) (eq $e[reason][type] flow)) {
    fail 'c '(to-string $frags)': returned early, without an error'
  } elif (!=s $code any) {
    if (or (not (has-key $e[reason] exit-status)) (!= $e[reason][exit-status] $code)) {
      fail 'c '(to-string $frags)': '(to-string $e[reason])', not exit status '$code
    }
  }
  if (not-eq $pwd $root) { fail 'c '(to-string $frags)': moved to ['$pwd']' }
  if (not-eq (slurp < $tmp/out) '') { fail 'c '(to-string $frags)': printed something' }
}

# The cd hook, and a user's own cd function: the start-up line evaluates
# the file in a namespace of its own, where that function is not seen.
set after-chdir = [{|dir| echo hook >> $tmp/hook }]
var env-before = [(e:env -0 | from-terminated "\x00" | order)]
fn cd {|@a| e:touch $tmp/hijacked }
# A stand-in for the editor's add-var, which only the interactive shell
# has: the file's one way to hand out c.
var added = []
var edit-stand-in = (ns [&add-var~={|name value|
  set added = [$@added $name]
  set c~ = $value
}])
eval (slurp < $fnfile) &ns=(ns [&edit:=$edit-stand-in])
if (not-eq $added ['c~']) { fail 'the file added '(to-string $added)', not only c~' }

reach 'a;b' '.a;b'
del cd~
if ?(e:test -e $tmp/hijacked) { fail "the user's cd function ran" }

# The cases every shell runs (tests/shell/table.txt), those of each name
# once for every name of the tree.
fn row {|kind @f|
  if (eq $kind reach) {
    reach $@f
  } elif (eq $kind refuse) {
    refuse $@f
  } elif (eq $kind says) {
    refuse $f[0] (all $f[2..])
    var text = (slurp < $tmp/err)
    if (not-eq $text $f[1]"\n") { fail 'c '(to-string $f[2..])': standard error '(to-string $text) }
  } elif (eq $kind ends) {
    refuse $@f
    var text = (slurp < $tmp/err)
    if (or (not (str:has-suffix $text "\n")) (str:has-suffix $text "\n\n")) {
      fail 'c '(to-string $f[1..])': standard error ends '(to-string $text)
    }
  } elif (eq $kind stub) {
    # c's own failures are errors without hopdir's exit code.
    var code = $f[0]
    if (eq $f[1] 0) { set code = any }
    var path = $E:PATH
    set E:PATH = $E:T_STUB':'$E:PATH
    set E:STUB_RC = $f[1]
    set E:STUB_OUT = $f[2]
    refuse $code x
    set E:PATH = $path
    unset-env STUB_RC
    unset-env STUB_OUT
    if (and (> $f[1] 1) (not-eq (slurp < $tmp/err) '')) { fail 'c x, hopdir exiting with '$f[1]': wrote to standard error' }
  } elif (eq $kind shows) {
    var e = (try-c (all $f[2..]))
    var text = (slurp < $tmp/out)
    if (or (not $e) (not-eq $pwd $root) (not-eq $text $f[1]"\n")) {
      fail 'c '(to-string $f[2..])': '(to-string $e)', in '$pwd', printed '(to-string $text)
    }
  } else {
    var e = (try-c (all $f[1..]))
    if (or (not $e) (not-eq $pwd $root) (eq (slurp < $tmp/out) '')) {
      fail 'c '(to-string $f[1..])': '(to-string $e)', in '$pwd
    }
  }
}
# A row with a prefix: home runs it with E:HOME the tree's top, put back
# after. own runs it plainly: c is compiled in a namespace of its own,
# where each name is bound as the code is read, so no function the user
# defines afterwards can reach it.
fn prefixed {|kind @f|
  if (str:has-prefix $kind 'home ') {
    var had = (has-env HOME)
    var was = $E:HOME
    set E:HOME = $root
    row $kind[5..] $@f
    if $had { set E:HOME = $was } else { unset-env HOME }
  } elif (str:has-prefix $kind 'own ') {
    row $kind[4..] $@f
  } else {
    row $kind $@f
  }
}
for line [(str:split "\n" (slurp < $E:T_TABLE))] {
  # passes rows are sh's and fish's: c here refuses output that is not a
  # cd line.
  if (or (eq $line '') (str:has-prefix $line '#') (str:has-prefix $line 'passes ')) { continue }
  var f = [(str:split ' | ' $line | each {|x|
    str:replace '{root}' $root $x | str:replace '{tab}' "\t" (one) | str:replace '{empty}' '' (one)
  })]
  if (str:has-prefix $f[0] 'each ') {
    for name $names {
      var frag = (str:split '\' $name | take 1)
      row $f[0][5..] (each {|x| str:replace '{name}' $name $x | str:replace '{frag}' $frag (one) } $f[1..])
    }
  } else {
    prefixed $@f
  }
}

if (not-eq (e:find $tmp -name 'canary*' | slurp) '') { fail 'a name ran as a command' }

# Output that is not a cd line, from the stand-in.
var saved = $E:PATH
set E:PATH = $E:T_STUB':'$E:PATH
set E:STUB_RC = 0
set E:STUB_OUT = 'ls '$root'/a;b'
refuse any x
set E:PATH = $saved
unset-env STUB_OUT
unset-env STUB_RC

var env-after = [(e:env -0 | from-terminated "\x00" | order)]
if (not-eq $env-before $env-after) { fail 'the environment changed' }

e:rm -rf $tmp
if (> $fails 0) { exit 1 }
