# The c and ci functions in fish on folders with hostile names. Run as:
# fish cases.fish FUNCTION-FILE fish TERM-PY, with hopdir on PATH and no
# controlling terminal, so that hopdir's messages and the function's line
# end both reach standard error; TERM-PY (tests/shell/term.py) gives ci its
# terminal, and is left out when empty.

set -g fnfile $argv[1]
set -g termpy $argv[3]
set -g tmp (mktemp -d); or exit 1
set -g root $tmp/tree
mkdir $root $tmp/decoy; or exit 1
set root (cd $root; and pwd -P)
set -g fails 0
set -g rc 0
set -g got ''

function fail
    printf 'FAIL: %s\n' $argv[1] >&2
    set fails (math $fails + 1)
end

# Whether the physical working directory is exactly $argv[1].
function at
    test (pwd -P | string collect -N) = $argv[1]\n
end

# Runs c $argv from the tree's top, its output in $tmp/out and $tmp/err,
# and returns its exit code; in an own row, with the user's functions in
# place.
function try_c
    cd $root
    if set -q own_row
        with_hijacks c $argv
    else
        c $argv >$tmp/out 2>$tmp/err
    end
end

# c $argv[2..] from the tree's top must land in $root/$argv[1], print
# nothing, and cd - must go back.
function reach
    set -l name $argv[1]
    try_c $argv[2..]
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
    try_c $argv[2..]
    set -l rc $status
    test $rc -eq $argv[1]; or fail "c $argv[2..]: exit code $rc, not $argv[1]"
    at $root; or fail "c $argv[2..]: moved to ["(pwd -P)"]"
    test -s $tmp/out; and fail "c $argv[2..]: printed something"
end

# The hostile-name tree (tree.sh), the two names with a line feed among
# them.
set -g names (sh $T_TREE $root); or exit 1
set -a names nl\n em\nbed
mkdir -p $tmp/decoy/'lvl one'/inner $tmp/decoy/'lvl one'/tab\tx

set -gx CDPATH $tmp/decoy
set -g out ''
set -g saved ''

# Names only, less those that fish and its own cd keep up to date.
function vars
    set -n | string match -v -r '^(_|PWD|status|pipestatus|dirprev|dirnext|__fish_cd_direction)$'
end
vars >$tmp/vars-before

# An abbreviation c, which would rewrite what is typed, goes.
abbr -a c 'cd ..'
source $fnfile
abbr -q c; and fail "the abbreviation c is still there"

# Runs $argv with functions the user defines after loading, named after
# what c calls (an alias is one in fish), for as long as it runs: none of
# them may run. Its output goes to $tmp/out and $tmp/err, its exit code is
# returned.
function with_hijacks
    functions -c cd __fish_own_cd
    for name in printf count cd hopdir sh math
        function $name --inherit-variable name
            touch $tmp/function-$name
        end
    end
    $argv >$tmp/out 2>$tmp/err
    set -l rc $status
    functions -e printf count cd hopdir sh math
    functions -c __fish_own_cd cd
    functions -e __fish_own_cd
    for name in printf count cd hopdir sh math
        test -e $tmp/function-$name; and fail "$argv: the function $name ran"
    end
    return $rc
end
# own KIND ARG...: the row with those functions in place around c.
function own
    set -g own_row
    $argv
    set -e own_row
end
# home KIND ARG...: the row with HOME the tree's top, put back after.
function home
    set -l was $HOME
    set -q HOME
    set -l had $status
    set -gx HOME $root
    $argv
    if test $had -eq 0
        set -gx HOME $was
    else
        set -e HOME
    end
end
# c $argv[2..] must print something, exit with code $argv[1] and stay.
function prints
    try_c $argv[2..]
    set -l rc $status
    test $rc -eq $argv[1]; and at $root; and test -s $tmp/out
    or fail "c $argv[2..]: exit code $rc, in "(pwd -P)
end
# c $argv[3..] must print $argv[2] and a line end, exit with code
# $argv[1] and stay.
function shows
    try_c $argv[3..]
    set -l rc $status
    test $rc -eq $argv[1]; and at $root; and test (string collect -N <$tmp/out) = $argv[2]\n
    or fail "c $argv[3..]: exit code $rc, in "(pwd -P)", printed "(string escape -- (string collect -N <$tmp/out))
end
# c $argv[3..] must fail as refuse has it, standard error $argv[2] and a
# line end.
function says
    refuse $argv[1] $argv[3..]
    test (string collect -N <$tmp/err) = $argv[2]\n
    or fail "c $argv[3..]: standard error ["(string collect -N <$tmp/err)"]"
end
# c $argv[2..] must fail as refuse has it, standard error ending its line
# once.
function ends
    refuse $argv
    string match -q -r '[^\n]\n\z' -- (string collect -N <$tmp/err)
    or fail "c $argv[2..]: standard error ends ["(string collect -N <$tmp/err)"]"
end
# with_stub CODE OUTPUT COMMAND...: runs COMMAND with hopdir a stand-in
# printing OUTPUT (printf's %b) and exiting with CODE; its exit code.
function with_stub
    set -l saved $PATH
    set -gx PATH $T_STUB $PATH
    set -gx STUB_RC $argv[1]
    set -gx STUB_OUT $argv[2]
    $argv[3..]
    set -l rc $status
    set -gx PATH $saved
    set -e STUB_RC STUB_OUT
    return $rc
end
# c x, with hopdir a stand-in printing $argv[3] and exiting with $argv[2],
# must fail as refuse has it; past hopdir's own codes, without a word.
function stub
    with_stub $argv[2] $argv[3] refuse $argv[1] x
    test $argv[2] -le 1; or not test -s $tmp/err
    or fail "c x, hopdir exiting with $argv[2]: wrote to standard error"
end
# c $argv[3..], with hopdir a stand-in printing $argv[2] (printf's %b)
# and exiting with $argv[1], must exit with $argv[1] and stay, printing
# $argv[2] byte for byte if $argv[1] is 0 and ending the line on standard
# error if $argv[1] is 1.
function passes
    with_stub $argv[1] $argv[2] try_c $argv[3..]
    set -l rc $status
    printf '%b' $argv[2] >$tmp/want
    set -l what "c $argv[3..] printing [$argv[2]]"
    test $rc -eq $argv[1]; or fail "$what: exit code $rc, not $argv[1]"
    at $root; or fail "$what: moved to "(pwd -P)
    test $argv[1] -ne 0; or cmp -s $tmp/out $tmp/want
    or fail "$what: printed ["(cat $tmp/out)"]"
    test -s $tmp/err; and fail "$what: standard error ["(string collect -N <$tmp/err)"]"
end
# The folders of ci's cases (picks.txt) and the completion's: each hostile
# name the second of two choices, so a pick that fell back to the first
# would show.
mkdir $tmp/nofzf
ln -s (command -s hopdir) (command -s sh) $tmp/nofzf/
set -l i 0
for name in $names
    set i (math $i + 1)
    mkdir -p $tmp/pick/$i/'z first' $tmp/pick/$i/_z$name
    touch $tmp/pick/$i/_z$name/peek
end
# pick MODE STEPS DIR FRAGMENT...: ci FRAGMENT... in DIR on a terminal that
# term.py types STEPS into; its exit code in rc, where it went in got.
function pick
    set -l mode $argv[1]
    python3 $termpy $argv[2] fish -c '
        source $argv[1]
        cd $argv[2]; or exit 1
        set -l t $argv[3]
        test $argv[4] = fzf; or set PATH $t/nofzf
        ci $argv[5..]
        echo $status >$t/rc
        pwd -P >$t/at' $fnfile $argv[3] $tmp $mode $argv[4..] >$tmp/pick.log 2>&1
    or begin
        fail "ci $argv[4..] ($mode): no answer"
        tr -d '\033' <$tmp/pick.log | tail -c 600 >&2
    end
    set -g rc (cat $tmp/rc)
    # With pwd's line end.
    set -g got (string collect -N <$tmp/at)
end
# answer MODE NAME STEP...: how NAME is answered in MODE, for picks. Esc
# and Enter at once are one key to fish's read, which reads on: the menu
# here has no escape.
function answer
    test "$argv[1..2]" = 'menu escape'; and return
    printf '%s\n' $argv[3..] >$tmp/answer-$argv[1]-$argv[2]
end
# picks NAME CODE FOLDER DIR ARG...: ci ARG... in DIR, answered as NAME in
# each mode that has that answer ("-": nothing typed, in both), must exit
# with CODE in FOLDER.
function picks
    test -n "$termpy"; or return 0
    for mode in fzf menu
        set -l steps ''
        if test $argv[1] != -
            test -e $tmp/answer-$mode-$argv[1]; or continue
            set steps (string collect -N <$tmp/answer-$mode-$argv[1])
        end
        pick $mode $steps $argv[4..]
        test "$rc" = $argv[2]; and test "$got" = $argv[3]\n
        or fail "ci $argv[5..] ($mode, $argv[1]): exit code $rc, in [$got]"
    end
end
# The cases every shell runs (tests/shell/table.txt) and ci's (picks.txt),
# those of each name once for every name of the tree.
for table_line in (cat $T_TABLE $T_PICKS | string match -v -r '^(#|$)')
    set -l fields (string replace -a -- '{root}' $root (string split -- ' | ' $table_line))
    set fields (string replace -a -- '{pick}' $tmp/pick $fields)
    set fields (string replace -a -- '{tab}' \t $fields)
    set fields (string replace -a -- '{empty}' '' $fields)
    # A prefix (each, own, home) a word of its own; own and home are
    # functions that run the kind after them.
    set fields (string split -- ' ' $fields[1]) $fields[2..]
    if test $fields[1] = each
        set -e fields[1]
        # A name may hold a line feed, which a command substitution would
        # split at: the row is fish code, each name in it escaped.
        set -l i 0
        for table_name in $names
            set i (math $i + 1)
            set -l frag $table_name
            string match -q -r -- '\\\\' $table_name
            and set frag (string replace -r -- '\\\\.*' '' $table_name)
            set -l row (string escape -- $fields |
                string replace -a -- '{name}' "'$(string escape -- $table_name)'" |
                string replace -a -- '{frag}' "'$(string escape -- $frag)'" |
                string replace -a -- '{i}' $i)
            eval $row
        end
    else
        $fields
    end
end
set -e table_line table_name
cd $root

# fish's completion through complete -C. Where it would set the line, a
# stand-in keeps the line, which then runs as fish reads it: every hostile
# name must come through the quoting. A stand-in fzf picks the second path.
mkdir $tmp/fakefzf
ln -s (command -s hopdir) (command -s awk) $tmp/fakefzf/
printf '#!/bin/sh\nexec awk '\''BEGIN { RS = "\\\\0" } NR == 2 { printf "%%s%%c", $0, 0 }'\''\n' >$tmp/fakefzf/fzf
chmod +x $tmp/fakefzf/fzf
functions -c __hopdir_set_line __hopdir_own_set_line
function __hopdir_set_line
    set -g line $argv[1]
    set -g then $argv[2..]
end
# Runs line $argv[2] in $argv[1] and checks that it went to $argv[3].
function run_line
    cd $argv[1]
    eval $argv[2]
    set -l rc $status
    test $rc -eq 0; and at $argv[3]
    or fail "completion: [$argv[2]] went to ["(pwd -P)"], not [$argv[3]]"
end
set -g line ''
set -g then ''
set saved $PATH
for mode in menu fzf
    set -l i 0
    for name in $names
        set i (math $i + 1)
        for word in .z '.z '
            cd $tmp/pick/$i
            set line ''
            set -gx PATH $tmp/nofzf
            test $mode = menu; or set -gx PATH $tmp/fakefzf
            complete -C "c $word" >/dev/null
            set -gx PATH $saved
            if test $mode = menu
                test "$line" = 'c '; and test "$then" = complete
                or fail "completion of c $word: line [$line], then [$then]"
                test "$(complete -C 'c ' | string collect -N)" = "$(printf '%s\n' $__hopdir_list | string collect -N)"
                or fail "completion of c: [$(complete -C 'c ')]"
                run_line $tmp/pick/$i "c $(string escape -- $__hopdir_list[2])" $tmp/pick/$i/_z$name
                set -e __hopdir_list
            else
                run_line $tmp/pick/$i "$line" $tmp/pick/$i/_z$name
            end
        end
        # The only path.
        if test $mode = menu
            set line ''
            set -gx PATH $tmp/nofzf
            cd $tmp/pick/$i
            complete -C 'c ._z ' >/dev/null
            set -gx PATH $saved
            run_line $tmp/pick/$i "$line" $tmp/pick/$i/_z$name
        end
    end
end
set -gx PATH $tmp/nofzf
# A path being typed as the only argument: folders.
cd $root
contains -- $root/'lvl one/' (complete -C "c $root/lvl" | string replace -r '\t.*' '')
or fail "completion of c $root/lvl: ["(complete -C "c $root/lvl")"]"
# Below a folder named first, as c takes it, "~" the home folder.
set out $HOME
set -gx HOME $root
for words in "$(string escape -- $root) lvl " '~ lvl ' \
    "$(string escape -- $root/'lvl one') ta" "~/lvl\\ one ta" \
    "-C $(string escape -- $root) lvl " "--exclude=x $(string escape -- $root/'lvl one') ta"
    set line ''
    cd $tmp
    complete -C "c $words" >/dev/null
    if string match -q '* ta' -- $words
        run_line $tmp "$line" $root/'lvl one'/tab\tx
    else
        run_line $tmp "$line" $root/'lvl one'
    end
end
set -gx HOME $out
cd $root
# Never a line that c refuses.
for words in '--list .lvl ' "-C $root --help " '.lvl a/b' 'ab/cd .lvl ' '.zzz ' "$root/nothere lvl " "$root ab/cd "
    set line ''
    test -z "$(complete -C "c $words" 2>/dev/null)"; and test -z "$line"
    or fail "completion of c $words: line [$line]"
end
set -gx PATH $saved
functions -e __hopdir_set_line run_line
functions -c __hopdir_own_set_line __hopdir_set_line
functions -e __hopdir_own_set_line
set -e line then
cd $root

test -n "$(find $tmp -name 'canary*')"; and fail "a name ran as a command"
test "$CDPATH" = $tmp/decoy; or fail "CDPATH changed to [$CDPATH]"

vars >$tmp/vars-after
diff $tmp/vars-before $tmp/vars-after >&2; or fail "variables came or went"

rm -rf $tmp
test $fails -eq 0
