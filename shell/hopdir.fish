# hopdir's c and ci functions for fish.
# Set up: add this line to ~/.config/fish/config.fish:
#   hopdir --init fish | source
# or read the installed file:
#   source @HOPDIR_SHARE_DIR@/hopdir.fish
#
# hopdir prints "cd " and a path; this function changes to that path
# literally. Never pass hopdir's output to eval: a folder name such as
# (rm -rf ~) would run as a command.
#
# The builtins below are called as "builtin NAME", so that a user's
# function of that name (an alias, in fish) is not run instead; set, test,
# string, read, command and builtin cannot be functions in fish.

function __hopdir_c --description 'What c does'
    # Options that print something of hopdir's own (--help, --list, ...),
    # or that it refuses: hopdir as typed, straight through, so that
    # --null's bytes and a long listing's flow survive.
    if __hopdir_prints $argv
        __hopdir_own $argv
        return
    end
    # hopdir reads the arguments as typed (options, a folder first) and
    # prints the cd line.
    # read -z takes the whole output, newlines included; splitting at the
    # first blank leaves the path, untouched, in the second variable.
    command hopdir --typed c $argv | read -lz -d ' ' word dir
    set -l code $pipestatus[1]
    # After a failure hopdir has said why, its line ended.
    test $code -eq 0; or return $code
    if test "$word" != cd
        # Not a cd line: hopdir's own words, passed on as they are.
        if test -n "$word"
            builtin printf '%s' $word
            set -q dir[1]; and builtin printf ' %s' $dir
        end
        test -n "$word"
        return
    end
    string match -q -r '^\.?/' -- "$dir"; or return 1
    __hopdir_cd $dir
end

function __hopdir_prints --description 'Whether hopdir prints for these arguments itself'
    string match -q -- '-?*' "$argv[1]"; and command hopdir --typed prints $argv
end

function __hopdir_own --description 'hopdir as typed, straight through'
    command hopdir --typed c $argv
end

function __hopdir_ci --description 'What ci does'
    if __hopdir_prints $argv
        __hopdir_own $argv
        return
    end
    # hopdir reads the arguments as typed, as c's.
    set -l dir
    set -l code 0
    if command -q fzf
        # A field range keeps fzf's answer byte for byte: without one it
        # hands back names that are not UTF-8 changed. The preview lists
        # the folder under the cursor; fzf runs it in $SHELL with the name
        # in sh's single quotes: in sh, whatever the user's shell.
        command hopdir --typed ci $argv |
            command env SHELL=/bin/sh fzf --read0 --print0 --select-1 --exit-0 --no-sort \
                --delimiter=\t --with-nth=1.. --prompt='ci> ' --preview='ls -A -- {}' | read -z dir
        set code $pipestatus[2]
    else
        set -l paths (command hopdir --typed ci $argv | string split0)
        set -l n (builtin count $paths)
        if test $n -eq 0
            set code 1
        else if test $n -eq 1
            set dir $paths[1]
        else
            # Numbered on the terminal, control characters shown as ?.
            set -l width (string length -- $n)
            set -l i 0
            for path in $paths
                set i (math $i + 1)
                builtin printf "%$width""d  %s\n" $i (string replace -ra '[\x00-\x1f\x7f]' '?' -- $path)
            end >/dev/tty
            set -l answer
            read -l -P 'Number (Enter for none): ' answer </dev/tty
            if string match -qr '^[0-9]+$' -- "$answer"; and test "$answer" -ge 1 -a "$answer" -le $n
                set dir $paths[$answer]
            else
                set code 130
            end
        end
    end
    test $code -eq 0; or return 1
    string match -q '/*' -- "$dir"; or return 1
    __hopdir_cd $dir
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

# Completion for c. "c FRAGMENTS <Tab>" offers the paths hopdir finds for
# them, first the one c would go to: in fzf when it is installed,
# else in fish's own menu. fish offers only what matches the token under
# the cursor and replaces only that token, so the line itself is set: to
# "c PATH", or, for the menu, to "c " with the list waiting for the next
# completion, which runs at once. The list is forgotten when a command runs.
# The line begins with the command as typed: c.
function __hopdir_complete
    set -l tokens (commandline -opc)
    set -l cur (commandline -ct | string unescape)
    set -l first $tokens[1]
    set -e tokens[1]
    if not set -q tokens[1]; and set -q __hopdir_list[1]
        # fish narrows the list by what is typed.
        builtin printf '%s\n' $__hopdir_list
        return
    end
    if string match -q -- '*/*' "$cur"
        # A path being typed as c's only argument: folders.
        set -q tokens[1]; or __fish_complete_directories $cur
        return
    end
    set -l frags $tokens
    test -n "$cur"; and set -a frags $cur
    set -q frags[1]; or return
    # Nothing where hopdir prints for itself (--list, ...); else the paths
    # it finds for the words as c takes them (options, a folder first, "~"
    # the home folder).
    __hopdir_prints $frags; and return
    set -l paths (command hopdir --typed ci $frags | string split0)
    set -q paths[1]; or return
    if set -q paths[2]; and command -q fzf
        # A field range keeps fzf's answer byte for byte.
        builtin printf '%s\0' $paths |
            command fzf --read0 --print0 --no-sort --delimiter=\t --with-nth=1.. --prompt='c> ' |
            read -z -l path
        or begin
            commandline -f repaint
            return
        end
        set paths $path
    end
    if set -q paths[2]
        set -g __hopdir_list $paths
        __hopdir_set_line "$first " complete
    else
        __hopdir_set_line "$first "(string escape -- $paths[1])
    end
end

# Sets the command line to $argv[1], then runs input function $argv[2]:
# once the terminal answers a status request (ESC [5n), since fish keeps a
# completion's own changes to the line from it.
function __hopdir_set_line
    set -g __hopdir_line $argv
    bind \e\[0n __hopdir_apply_line
    command sh -c 'printf "\033[5n" >/dev/tty' 2>/dev/null
end

function __hopdir_apply_line
    bind -e \e\[0n
    commandline -r -- $__hopdir_line[1]
    commandline -f repaint $__hopdir_line[2..]
    set -e __hopdir_line
end

function __hopdir_forget --on-event fish_preexec
    set -e __hopdir_list
end

# --cmd refuses what this code calls: math commandline complete functions abbr
# --cmd refuses what this code calls: bind __fish_complete_directories
# The names hopdir --init --cmd NAME gives: NAME and NAMEi, c and ci by
# default.
# An abbreviation c would rewrite "c ab" as it is typed.
if abbr --query HOPDIR_CMD
    abbr --erase HOPDIR_CMD
end
function HOPDIR_CMD --description 'Change directory by name fragments'
    __hopdir_c $argv
end
function HOPDIR_CMDi --description 'Pick a folder among the matches of name fragments'
    __hopdir_ci $argv
end
complete -c HOPDIR_CMD -f -k -a '(__hopdir_complete)'
