# The c alias in tcsh on folders with hostile names. Run as:
# tcsh -f cases.tcsh ALIAS-FILE TREE-SCRIPT OUT ERR, with standard output
# and standard error going to the files OUT and ERR, hopdir on PATH and no
# controlling terminal. Words after an alias all go to it, redirections
# too, so c cannot be redirected here: what c writes shows as growth of
# OUT and ERR across a call. A single-line if takes no alias, so each
# failure is a printf of a FAIL line to standard error.

set fnfile = "$argv[1]"
set out = "$argv[3]"
set err = "$argv[4]"
set tmp = "`mktemp -d`"
set root = "$tmp/tree"
mkdir "$root" "$tmp/stub" "$tmp/decoy"
""cd "$root"
set root = "`pwd -P`"
set table = "$argv[2]:h/fields.awk"
set names = ( "`sh $argv[2]:q $root:q`" )
if ( $status != 0 ) then
  echo "FAIL: could not make the tree" >> /dev/stderr
  exit 1
endif
set rc = 0
set name = ''
set args = ''
set o0 = 0
set e0 = 0
set got = ''
set text = ''
set want = 0
set word = ''
set saved = ''
set saved_home = ''
set prefix = ''
# What c calls that an alias could be named after, less set and if: an
# alias of those still reaches c, which has to call them bare.
set own = ( cd hopdir printf seq eval unset )

# Before c: from the tree's top, with the sizes of OUT and ERR noted.
alias start 'set o0 = `wc -c < $out:q`; set e0 = `wc -c < $err:q`; ""cd $root:q'
# After c: its exit code in rc, where it left the shell in got, what it
# wrote to standard error in text.
alias after 'set got = "`pwd -P`"; set text = "`dd if=$err:q bs=1 skip=$e0 status=none`"'
# c must have landed in $root/$name, written nothing, and cd - goes back.
alias landed 'if ( $rc != 0 ) printf "FAIL: %s\n" "c ${args}: exit code $rc" >> /dev/stderr\
if ( "$got" != "$root/$name" ) printf "FAIL: %s\n" "c ${args}: in [$got], not in [$root/$name]" >> /dev/stderr\
if ( `wc -c < $out:q` != $o0 ) printf "FAIL: %s\n" "c ${args}: printed something" >> /dev/stderr\
if ( `wc -c < $err:q` != $e0 ) printf "FAIL: %s\n" "c ${args}: wrote to standard error" >> /dev/stderr\
""cd - > /dev/null\
if ( "`pwd -P`" != "$root" ) printf "FAIL: %s\n" "c ${args}: cd - went elsewhere" >> /dev/stderr'
# c must have failed with exit code $want, stayed and printed nothing.
alias stayed 'if ( $rc != $want ) printf "FAIL: %s\n" "c ${args}: exit code $rc, not $want" >> /dev/stderr\
if ( "$got" != "$root" ) printf "FAIL: %s\n" "c ${args}: moved to [$got]" >> /dev/stderr\
if ( `wc -c < $out:q` != $o0 ) printf "FAIL: %s\n" "c ${args}: printed something" >> /dev/stderr'

# A user's own cd, chdir, hopdir, printf, eval, unset and echo as aliases,
# an alias c, and a cdpath, all set before the alias file is read, change
# nothing.
set cdpath = ( "$tmp/decoy" )
set | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' | grep -a -v -x -e owd -e cwd -e _ -e status > "$tmp/vars-before"
alias > "$tmp/aliases-before"
foreach word ( cd chdir hopdir printf eval unset echo )
  alias $word "touch $tmp:q/hijacked"
end
alias c 'echo the old alias c'

source "$fnfile"

start
c '.a;b'
set rc = $status
after
set name = 'a;b' args = '.a;b'
landed
foreach word ( cd chdir hopdir printf eval unset echo )
  unalias $word
end
if ( -e "$tmp/hijacked" ) printf "FAIL: %s\n" "a user's alias ran" >> /dev/stderr

# The cases every shell runs (tests/shell/table.txt), those of each name
# once for every name of the tree. awk splits a line into its fields, one
# a line, {empty} left for tcsh, which drops an empty line: a line and the
# names go through the environment, tcsh would read a "|" inside the
# backquotes as a pipe. passes rows are sh's and fish's: c here refuses
# output that is not a cd line. A home row sets home, and with it HOME; an
# own row has the user's aliases named after what c calls (defined after
# the file was read, as tcsh reads an alias's text at each use) while c
# runs.
setenv T_ROOT "$root"
foreach line ( "`grep -v -e '^#' -e '^"'$'"' -e '^passes ' $T_TABLE:q`" )
  # (A foreach over one empty word runs no times.)
  set each = ( "{none}" )
  if ( "$line" =~ "each *" ) set each = ( $names:q )
  foreach word ( $each:q )
    setenv T_LINE "$line"
    setenv T_NAME "$word"
    if ( "$word" == "{none}" ) setenv T_NAME ''
    set f = ( "`awk -f $table:q`" )
    set prefix = ( $f[1] )
    # (A one-line if would substitute $prefix[2] before it tests.)
    if ( $#prefix == 2 ) then
      set f[1] = "$prefix[2]"
    endif
    if ( "$prefix[1]" == home ) then
      set saved_home = "$home"
      set home = "$root"
    endif
    set want = "$f[2]" name = "$f[2]" a = ( ) first = 3
    if ( "$f[1]" == says || "$f[1]" == shows ) set first = 4
    set args = "$f[$first-]"
    set a = ( $f[$first-]:q )
    if ( "$f[1]" == stub ) then
      # c x with hopdir the stand-in, which prints the fourth field.
      set args = "x, hopdir printing [$f[4]] and exiting with $f[3]" a = ( x )
      set saved = ( $path:q )
      set path = ( "$T_STUB" $path:q )
      setenv STUB_RC "$f[3]"
      setenv STUB_OUT "$f[4]"
      if ( "$f[4]" == "{empty}" ) setenv STUB_OUT ''
    endif
    @ x = 0
    while ( $x < $#a )
      @ x++
      if ( "$a[$x]" == "{empty}" ) set a[$x] = ''
    end
    start
    if ( "$prefix[1]" == own ) then
      foreach word ( $own )
        alias $word "touch $tmp:q/own-$word"
      end
    endif
    # $a:q would drop an empty word: each word is named.
    switch ( $#a )
      case 0:
        c
        set rc = $status
        breaksw
      case 1:
        c "$a[1]"
        set rc = $status
        breaksw
      case 2:
        c "$a[1]" "$a[2]"
        set rc = $status
        breaksw
      case 3:
        c "$a[1]" "$a[2]" "$a[3]"
        set rc = $status
        breaksw
      case 4:
        c "$a[1]" "$a[2]" "$a[3]" "$a[4]"
        set rc = $status
        breaksw
      case 5:
        c "$a[1]" "$a[2]" "$a[3]" "$a[4]" "$a[5]"
        set rc = $status
        breaksw
      case 6:
        c "$a[1]" "$a[2]" "$a[3]" "$a[4]" "$a[5]" "$a[6]"
        set rc = $status
        breaksw
      case 7:
        c "$a[1]" "$a[2]" "$a[3]" "$a[4]" "$a[5]" "$a[6]" "$a[7]"
        set rc = $status
        breaksw
      case 8:
        c "$a[1]" "$a[2]" "$a[3]" "$a[4]" "$a[5]" "$a[6]" "$a[7]" "$a[8]"
        set rc = $status
        breaksw
      default:
        printf "FAIL: %s\n" "c ${args}: more words than the runner takes" >> /dev/stderr
    endsw
    if ( "$prefix[1]" == own ) then
      foreach word ( $own )
        unalias $word
        if ( -e "$tmp/own-$word" ) printf "FAIL: %s\n" "c ${args}: the user's alias $word ran" >> /dev/stderr
      end
    endif
    after
    if ( "$f[1]" == stub ) then
      set path = ( $saved:q )
      unsetenv STUB_RC STUB_OUT
      if ( $f[3] > 1 && `wc -c < $err:q` != $e0 ) printf "FAIL: %s\n" "c ${args}: wrote to standard error" >> /dev/stderr
    endif
    if ( "$f[1]" == reach ) then
      landed
    else if ( "$f[1]" == prints ) then
      if ( $rc != $want || "$got" != "$root" || `wc -c < $out:q` == $o0 ) printf "FAIL: %s\n" "c ${args}: exit code $rc, in [$got]" >> /dev/stderr
    else if ( "$f[1]" == shows ) then
      printf '%s\n' "$f[3]" > "$tmp/want"
      dd if=$out:q bs=1 skip=$o0 status=none | cmp -s - "$tmp/want"
      if ( $status != 0 || $rc != $want || "$got" != "$root" ) printf "FAIL: %s\n" "c ${args}: exit code $rc, in [$got], printed [`dd if=$out:q bs=1 skip=$o0 status=none`]" >> /dev/stderr
    else
      stayed
      if ( "$f[1]" == says ) then
        printf '%s\n' "$f[3]" > "$tmp/want"
        dd if=$err:q bs=1 skip=$e0 status=none | cmp -s - "$tmp/want"
        if ( $status != 0 ) printf "FAIL: %s\n" "c ${args}: standard error [$text]" >> /dev/stderr
      else if ( "$f[1]" == ends ) then
        set text = "`dd if=$err:q bs=1 skip=$e0 status=none | tail -c 2 | od -An -tx1`"
        if ( "$text" !~ *" 0a" || "$text" =~ *"0a 0a" ) printf "FAIL: %s\n" "c ${args}: standard error ends [$text]" >> /dev/stderr
      endif
    endif
    if ( "$prefix[1]" == home ) set home = "$saved_home"
  end
end
unset line f each a x first
unsetenv T_LINE T_NAME T_ROOT

if ( "`find $tmp:q -name 'canary*'`" != "" ) printf "FAIL: %s\n" "a name ran as a command" >> /dev/stderr
if ( "$cdpath" != "$tmp/decoy" ) printf "FAIL: %s\n" "cdpath changed to [$cdpath]" >> /dev/stderr

# A path with a line feed in it cannot be one tcsh word: c refuses it.
set want = 1
foreach args ( .nl .em )
  start
  c $args
  set rc = $status
  after
  stayed
  if ( `wc -c < $err:q` != $e0 ) printf "FAIL: %s\n" "c ${args}: wrote to standard error" >> /dev/stderr
end

# Output that breaks the contract, from a stand-in that prints a file.
printf '#\!/bin/sh\ncat "$STUB_OUT"\nexit "$STUB_RC"\n' > "$tmp/stub/hopdir"
chmod +x "$tmp/stub/hopdir"
set saved = ( $path:q )
set path = ( "$tmp/stub" $path:q )
setenv STUB_OUT "$tmp/stub/out"
setenv STUB_RC 0
# Each case is printf's format for the tree's top.
set want = 1
foreach args ( 'ls %s/a;b' '%.0sx' 'cd %s/a;b\n' 'cd %s/a;b\nx' 'cd %s/a;b\n\n' 'cd %s/a;b\n.' )
  printf "$args" "$root" > "$STUB_OUT"
  start
  c x
  set rc = $status
  after
  stayed
end
set path = ( $saved:q )
unsetenv STUB_OUT STUB_RC

unalias c
alias > "$tmp/aliases-after"
set | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' | grep -a -v -x -e owd -e cwd -e _ -e status > "$tmp/vars-after"
diff "$tmp/vars-before" "$tmp/vars-after" >> /dev/stderr || printf "FAIL: %s\n" "variables came or went" >> /dev/stderr
diff "$tmp/aliases-before" "$tmp/aliases-after" >> /dev/stderr || printf "FAIL: %s\n" "aliases came or went" >> /dev/stderr

rm -rf "$tmp"
# A failure is a FAIL line on standard error.
if ( { grep -a -q 'FAIL: ' $err:q } ) exit 1
exit 0
