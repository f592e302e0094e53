# hopdir's c function for fish.
# Set up: add this line to ~/.config/fish/config.fish:
#   source /usr/share/hopdir/hopdir.fish
#
# hopdir prints "cd " and a path; this function changes to that path
# literally. Never pass hopdir's output to eval: a folder name such as
# (rm -rf ~) would run as a command.
#
# The builtins below are called as "builtin NAME", so that a user's
# function of that name (an alias, in fish) is not run instead; set, test,
# string, read, command and builtin cannot be functions in fish.

# An abbreviation c would rewrite "c ab" as it is typed.
if abbr --query c
    abbr --erase c
end

function c --description 'Change directory by name fragments'
    # One argument with a separator that names a folder: a path, as the
    # completion inserts it.
    if test (builtin count $argv) -eq 1; and string match -q -- '*/*' $argv[1]
        and test -d $argv[1]
        set -l dir $argv[1]
        string match -q -- '/*' $dir; or set dir ./$dir
        __hopdir_cd $dir
        return
    end
    # Options (--help, --list, ...) print what they print, straight through,
    # so that --null's bytes and a long listing's flow survive.
    if string match -q -r -- '^-.' "$argv[1]"; and test "$argv[1]" != --
        command hopdir $argv
        set -l code $status
        test $code -eq 1; and __hopdir_line_end
        return $code
    end
    # read -z takes the whole output, newlines included; splitting at the
    # first blank leaves the path, untouched, in the second variable.
    command hopdir $argv | read -lz -d ' ' word dir
    set -l code $pipestatus[1]
    if test $code -ne 0
        # hopdir's failure messages have no line end (its usage line has
        # one): end the line where the message went, so the prompt starts
        # afresh.
        if test $code -eq 1 -a (builtin count $argv) -gt 0
            __hopdir_line_end
        end
        return $code
    end
    if test "$word" != cd
        # Not a cd line: hopdir's own words, passed on as they are.
        if test -n "$word"
            builtin printf '%s' $word
            set -q dir[1]; and builtin printf ' %s' $dir
        end
        test -n "$word"
        return
    end
    string match -q '/*' -- "$dir"; or return 1
    __hopdir_cd $dir
end

function __hopdir_line_end
    # fish itself reports a redirection that fails, whatever the block's
    # standard error; a small sh keeps that quiet.
    command sh -c 'printf "\n" >/dev/tty' 2>/dev/null
    or builtin printf '\n' >&2
end

# fish's own cd keeps the directory history for cd -, prevd and nextd; the
# builtin does the move (a user's cd function stays out of it) and this
# keeps the history the same way. The path is absolute or begins with ./,
# so CDPATH never applies.
function __hopdir_cd
    set -l previous $PWD
    builtin cd -- $argv[1]; or return 1
    test "$PWD" = "$previous"; and return 0
    set -q dirprev[25]; and set -e dirprev[1]
    set -U -q dirprev
    and set -U -a dirprev $previous
    or set -g -a dirprev $previous
    set -U -q dirnext
    and set -U -e dirnext
    or set -e dirnext
    set -U -q __fish_cd_direction
    and set -U __fish_cd_direction prev
    or set -g __fish_cd_direction prev
    return 0
end
