# hopdir's c function for fish.
# Set up: add this line to ~/.config/fish/config.fish:
#   source /usr/share/hopdir/hopdir.fish
#
# hopdir prints "cd " and a path; this function changes to that path
# literally. Never pass hopdir's output to eval: a folder name such as
# (rm -rf ~) would run as a command.

function c --description 'Change directory by name fragments'
    # read -z takes the whole output, newlines included; splitting at the
    # first blank leaves the path, untouched, in the second variable.
    command hopdir $argv | read -lz -d ' ' word dir
    set -l code $pipestatus[1]
    if test $code -ne 0
        # hopdir's failure messages have no line end (its usage line has
        # one): end the line where the message went, so the prompt starts
        # afresh.
        if test $code -eq 1 -a (count $argv) -gt 0
            # fish itself reports a redirection that fails, whatever the
            # block's standard error; a small sh keeps that quiet.
            command sh -c 'printf "\n" >/dev/tty' 2>/dev/null
            or printf '\n' >&2
        end
        return $code
    end
    if test "$word" != cd; or not string match -q '/*' -- "$dir"
        return 1
    end
    # fish's own cd, which keeps the directory history for cd -, prevd and
    # nextd. The path is absolute, so CDPATH never applies.
    cd -- $dir >/dev/null
    or return 1
end
