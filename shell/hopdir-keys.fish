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
# The token is taken as fish reads it: quotes and backslashes go, "~/" is
# the home folder, and a token that would expand ($x, (...), ~user) or a
# redirection is left alone. Its longest leading part that ends in "/" and
# names a folder is where the search starts ("/" the root, "../", "~/", a
# path the key put there before); without one, the current folder. What
# follows is split at "/" into fragments: "a//b" has an empty one, which
# takes any folder, and a "/" at the end only ends the last. The path goes
# onto the line quoted with string escape, with a "/" behind it for more
# typing. A search that finds nothing leaves the line as it was.
#
# Builtins that a function may shadow are called as "builtin NAME".

# --cmd refuses what this code calls: math functions
function __hopdir_key --description 'Turn the name fragments at the cursor into a path'
    set -l token (builtin commandline -t)
    # A token over several lines is left alone.
    test (builtin count $token) -eq 1; and test -n "$token[1]"; or return 0
    # The token's pieces between the slashes, each still quoted as typed:
    # a quote open at a slash is closed there and opened again after it.
    set -l pieces
    set -l piece ''
    set -l in ''
    set -l chars (string split '' -- $token[1])
    set -l n (builtin count $chars)
    set -l i 1
    while test $i -le $n
        set -l ch $chars[$i]
        if test "$ch" = /
            set -a pieces $piece$in
            set piece $in
        else if test "$ch" = \\
            set i (math $i + 1)
            test $i -le $n; or return 0
            if test "$chars[$i]" = /
                set -a pieces $piece$in
                set piece $in
            else
                set piece $piece\\$chars[$i]
            end
        else
            switch "$in"
                case "'"
                    test "$ch" = "'"; and set in ''
                case '"'
                    test "$ch" = '"'; and set in ''
                    test "$ch" = '$'; and return 0
                case '*'
                    switch $ch
                        case "'" '"'
                            set in $ch
                        case '$' '(' ')' ';' '&' '|' '<' '>'
                            return 0
                    end
            end
            set piece $piece$ch
        end
        set i (math $i + 1)
    end
    set -a pieces $piece$in
    # Each piece as fish reads it: a NUL behind it ends what string
    # unescape gives at the piece's own last byte, a line feed included.
    set -l frags
    for piece in $pieces
        set -a frags (string unescape -- $piece'\x00' | string split0)[1]
    end
    # (A piece that is no valid escape gives none.)
    test (builtin count $frags) -eq (builtin count $pieces); or return 0
    # "~/": the home folder; "~" anything else is left alone.
    if test "$pieces[1]" = '~'
        set -q pieces[2]; and test -n "$HOME"; or return 0
        set frags[1] (string replace -r -- '/+$' '' $HOME)
    else if string match -q -- '~*' $pieces[1]
        return 0
    end
    # hopdir --typed key takes the word from here: its longest leading
    # part that ends in "/" and names a folder is where the search starts,
    # without one the current folder.
    # (Joined in a loop: a command substitution would split it at line
    # feeds.)
    set -l typed $frags[1]
    for frag in $frags[2..-1]
        set typed "$typed/$frag"
    end
    set -l word
    set -l path
    set -l code
    if command -q fzf
        # One path is taken without asking. A field range keeps fzf's
        # answer byte for byte.
        command hopdir --typed key-list $typed |
            command fzf --read0 --print0 --select-1 --exit-0 --no-sort --height=40% --reverse \
                --delimiter=\t --with-nth=1.. --prompt='hopdir> ' | read -z path
        set code $pipestatus[1]
    else
        # Splitting at the first blank leaves the path, untouched, in the
        # second variable.
        command hopdir --typed key $typed | read -z -d ' ' word path
        set code $pipestatus[1]
        test "$word" = cd; or set path
    end
    if test $code -ne 0
        # hopdir's message has no line end: the line is drawn again below
        # it.
        builtin printf '\n'
        builtin commandline -f repaint
        return 0
    end
    if string match -q -- '/*' "$path"
        set -l quoted (string escape -- $path)
        string match -q -- '*/' $path; or set quoted $quoted/
        builtin commandline -rt -- $quoted
    end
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
