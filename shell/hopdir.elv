# hopdir's c function for elvish.
# Set up: add this line to ~/.config/elvish/rc.elv:
#   eval (hopdir --init elvish | slurp) &ns=(ns [&edit:=$edit:])
# or read the installed file:
#   eval (slurp < @HOPDIR_SHARE_DIR@/hopdir.elv) &ns=(ns [&edit:=$edit:])
#
# hopdir prints "cd " and a path; c changes to that path literally. Never
# pass hopdir's output to eval: a folder named (rm -rf ~) would run.
#
# That line runs this file in a namespace that holds only the editor's
# module, so that functions of the user's (a fn cd, say) do not reach it,
# and edit:add-var puts c, and nothing else, into the interactive shell.
# Failures are exceptions, as elvish has them: a failing hopdir's own (its
# exit status is $e[reason][exit-status]), cd's when the folder cannot be
# entered.

use str

# The name hopdir --init --cmd NAME gives: NAME, c by default.
edit:add-var HOPDIR_CMD~ {|@args|
  # Options that print something of hopdir's own (--help, --list, ...), or
  # that it refuses: hopdir as typed, straight through. Else hopdir reads
  # the arguments as typed (options, a folder first; the shell expands
  # "~") and prints the cd line, which slurp keeps whole: line feeds,
  # trailing ones too, and bytes that are not UTF-8.
  var own = (and (> (count $args) 0) (str:has-prefix $args[0] -) ?(e:hopdir --typed prints $@args))
  var out = ''
  # After a failure hopdir has said why, its line ended.
  var e = ?(if $own { e:hopdir --typed c $@args } else { set out = (e:hopdir --typed c $@args | slurp) })
  if (not $e) {
    fail $e
  }
  if (not $own) {
    if (not (or (str:has-prefix $out 'cd /') (str:has-prefix $out 'cd ./'))) {
      fail 'hopdir printed no path'
    }
    # The builtin cd, which runs the after-chdir hooks. (An index into the
    # string would have to fall between UTF-8 characters; trim-prefix cuts
    # bytes.)
    cd (str:trim-prefix $out 'cd ')
  }
}
