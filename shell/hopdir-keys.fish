# hopdir's key for fish: Alt-j (\ej) turns the token at the cursor, read as
# name fragments separated by "/", into the path hopdir finds for them, on
# any command line, and runs nothing: "vim /us/sh/do" becomes
# "vim /usr/share/doc/", "cp notes.txt pr/hop" searches below the current
# folder. With fzf installed and several paths, fzf picks.
# Set up: it comes with "hopdir --init fish | source" in
# ~/.config/fish/config.fish, and with the installed hopdir.fish.
# Another key: set HOPDIR_KEY before that line, in bind's notation, e.g.
# "set -g HOPDIR_KEY \cg" (fish 4 also takes "alt-j"). "set -g HOPDIR_KEY ''"
# binds no key: that is how to leave it out (or leave out the line). The
# function is __hopdir_key, for bind.
#
# hopdir --typed key reads the token as fish reads it (quotes and
# backslashes go, "~/" is the home folder; a token that would expand, $x,
# (...), ~user, or a redirection is left alone) and prints the path quoted
# for fish, a "/" behind it for more typing (see man hopdir: Interface for
# shell code). A search that finds nothing leaves the line as it was.
#
# Builtins that a function may shadow are called as "builtin NAME".

# --cmd refuses what this code calls: functions
function __hopdir_key --description 'Turn the name fragments at the cursor into a path'
    set -l token (builtin commandline -t)
    # A token over several lines is left alone.
    test (builtin count $token) -eq 1; or return 0
    # hopdir prints the token's replacement and "" (the line after the
    # token), each NUL-ended; nothing where it has nothing to put there.
    set -l line
    if command -q fzf
        # One path is taken without asking. A field range keeps fzf's
        # answer byte for byte.
        set -l path
        command hopdir --typed key-list fish $token[1] '' |
            command fzf --read0 --print0 --select-1 --exit-0 --no-sort --height=40% --reverse \
                --delimiter=\t --with-nth=1.. --prompt='hopdir> ' | read -z path
        and set line (command hopdir --typed key-put fish $token[1] '' $path | string split0)
    else
        set line (command hopdir --typed key fish $token[1] '' | string split0)
    end
    set -q line[1]; and builtin commandline -rt -- $line[1]
    builtin commandline -f repaint
end

# The key, in the default mode and vi's insert mode (which is "default"'s
# neighbour when vi bindings are on).
function __hopdir_key_bind
    set -l key \ej
    set -q HOPDIR_KEY; and set key $HOPDIR_KEY
    test -n "$key[1]"; or return 0
    builtin bind $key[1] __hopdir_key
    builtin bind -M insert $key[1] __hopdir_key
end
__hopdir_key_bind
functions -e __hopdir_key_bind
