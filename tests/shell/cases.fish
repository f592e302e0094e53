# The c function in fish on folders with hostile names. Run as:
# fish cases.fish FUNCTION-FILE, with hopdir on PATH and no controlling
# terminal, so that hopdir's messages and the function's line end both
# reach standard error.

set -g fnfile $argv[1]
set -g tmp (mktemp -d); or exit 1
set -g root $tmp/tree
mkdir $root $tmp/stub $tmp/decoy; or exit 1
set root (cd $root; and pwd -P)
set -g fails 0

function fail
    printf 'FAIL: %s\n' $argv[1] >&2
    set fails (math $fails + 1)
end

# Whether the physical working directory is exactly $argv[1].
function at
    test (pwd -P | string collect -N) = $argv[1]\n
end

# c $argv[2..] from the tree's top must land in $root/$argv[1], print
# nothing, and cd - must go back.
function reach
    set -l name $argv[1]
    cd $root
    c $argv[2..] >$tmp/out 2>$tmp/err
    set -l rc $status
    test $rc -eq 0; or fail "c $argv[2..]: exit code $rc"
    at $root/$name; or fail "c $argv[2..]: in ["(pwd -P)"], not in [$root/$name]"
    test -s $tmp/out; and fail "c $argv[2..]: printed something"
    test -s $tmp/err; and fail "c $argv[2..]: wrote to standard error"
    cd - >/dev/null; or fail "c $argv[2..]: cd - failed"
    at $root; or fail "c $argv[2..]: cd - went to ["(pwd -P)"]"
end

# c $argv[2..] must fail with exit code $argv[1] and leave the directory
# alone.
function refuse
    cd $root
    c $argv[2..] >$tmp/out 2>$tmp/err
    set -l rc $status
    test $rc -eq $argv[1]; or fail "c $argv[2..]: exit code $rc, not $argv[1]"
    at $root; or fail "c $argv[2..]: moved to ["(pwd -P)"]"
    test -s $tmp/out; and fail "c $argv[2..]: printed something"
end

# Names that hurt when output is evaluated, split, globbed or stripped.
set -g names '$(touch canary)' '(touch canary)' 'a;b' '*' 'x[ab]?' nl\n \
    em\nbed 'back\\slash' "q'u\"o te" esc\e\[1m bad\xff\xfe ' lead  trail ' \
    -n 'lvl one'
for name in $names
    mkdir -- $root/$name; or fail "mkdir [$name]"
end
mkdir $root/'lvl one'/tab\tx; or fail "mkdir tab"

set -gx CDPATH $tmp/decoy
set -g out ''
set -g saved ''

# Names only, less those that fish and its own cd keep up to date.
function vars
    set -n | string match -v -r '^(_|PWD|status|pipestatus|dirprev|dirnext|__fish_cd_direction)$'
end
vars >$tmp/vars-before

source $fnfile

# Each name is passed whole as the fragment, except the backslash one:
# hopdir refuses separators in fragments.
for name in $names
    if test $name = 'back\\slash'
        reach $name .back
    else
        reach $name .$name
    end
end
reach 'lvl one'/tab\tx .lvl tab\t

test -n "$(find $tmp -name 'canary*')"; and fail "a name ran as a command"
test "$CDPATH" = $tmp/decoy; or fail "CDPATH changed to [$CDPATH]"

# A failed search: exit code 1, and the message's line is ended once.
refuse 1 .zzz
string match -q -- 'Sorry, similar names not found. Nothing in * matches "zzz".'\n (string collect -N <$tmp/err)
or fail "c .zzz: standard error ["(string collect -N <$tmp/err)"]"
refuse 1 ab/cd
# Without fragments the usage line already ends its line.
refuse 1
string match -q -r '[^\n]\n\z' -- (string collect -N <$tmp/err)
or fail "c: usage ends ["(string collect -N <$tmp/err)"]"

# Output that breaks the contract, and a cd that fails, from a stand-in.
printf '#!/bin/sh\nprintf %%s "$STUB_OUT"\nexit "$STUB_RC"\n' >$tmp/stub/hopdir
chmod +x $tmp/stub/hopdir
set saved $PATH
set -gx PATH $tmp/stub $PATH
set -gx STUB_RC 0
for out in "cd $root/missing" 'cd a;b' "ls $root/a;b" ''
    set -gx STUB_OUT $out
    refuse 1 x
end
set -gx STUB_RC 3
refuse 3 x
set -gx PATH $saved
set -e STUB_OUT STUB_RC

vars >$tmp/vars-after
diff $tmp/vars-before $tmp/vars-after >&2; or fail "variables came or went"

rm -rf $tmp
test $fails -eq 0
