# hopdir's c command for tcsh, an alias: tcsh has no functions.
# Set up: add this line to ~/.tcshrc:
#   hopdir --init tcsh | source /dev/stdin
# or read the installed file:
#   source @HOPDIR_SHARE_DIR@/hopdir.tcsh
#
# hopdir prints "cd " and a path; this alias changes to that path literally.
# Never pass hopdir's output to eval: a folder name such as `rm -rf ~`
# would run as a command.
#
# An alias has no local variables: c works in __hopdir_args, __hopdir_out
# and __hopdir_rc and unsets them when done. Defining c replaces an alias c.
#
# tcsh substitutes variables in "`...`" before the command inside is read,
# so the arguments reach hopdir as text that says "$__hopdir_args[1]" and
# so on (seq counts them; a loop in an alias breaks a loop around it), for
# the inner shell to substitute: no argument is read as code, and empty
# ones stay. hopdir's status goes on a line of its own, behind a
# dot that ends the path's last line: tcsh drops empty lines from the
# output, so a path with a line feed (which one tcsh word cannot hold)
# makes more than two lines and is refused. ":r" takes the dot off again.
# An option that prints something of hopdir's own (--help, --list, ...),
# or that it refuses: hopdir as typed, straight through. Else hopdir reads
# the arguments as typed (options, a folder first) and prints the cd line;
# after a failure it has said why, its line ended, and c only keeps its
# exit code.
# A failing cd would end a tcsh script, hence the -d test before it.
# A builtin behind "" is out of reach of aliases (behind a backslash tcsh
# would look for a program); set with a list in parentheses, and if, must
# stay bare: an alias of the user's named set or if still reaches them.
# The name hopdir --init --cmd NAME gives: NAME, c by default.
alias HOPDIR_CMD 'set __hopdir_args = ( \!* )\
set __hopdir_out = ( `\seq -f x%gy $#__hopdir_args` )\
set __hopdir_out = ( $__hopdir_out:gs/x/\"\$__hopdir_args\[/:gs/y/\]\"/:q )\
""set __hopdir_rc = \$status\
if ( $#__hopdir_args > 0 ) then\
  if ( "$__hopdir_args[1]" =~ -?* ) then\
    ""set __hopdir_rc = "`\hopdir --typed prints $__hopdir_out; \printf %s $__hopdir_rc`"\
  endif\
endif\
if ( "$__hopdir_rc" == 0 ) then\
  \hopdir --typed c $__hopdir_args:q\
  ""set __hopdir_rc = $status\
else\
""set __hopdir_rc = \$status\
set __hopdir_out = ( "`\hopdir --typed c $__hopdir_out; \printf %s\\n . $__hopdir_rc`" )\
""set __hopdir_rc = $__hopdir_out[$#__hopdir_out]\
if ( $__hopdir_rc != 0 ) then\
else if ( $#__hopdir_out != 2 ) then\
  ""set __hopdir_rc = 1\
else\
  ""set __hopdir_out = "$__hopdir_out[1]:r"\
  if ( "$__hopdir_out" !~ "cd /*" && "$__hopdir_out" !~ "cd ./*" ) then\
    ""set __hopdir_rc = 1\
  else\
    ""set __hopdir_out = "$__hopdir_out:s/cd //"\
    if ( -d "$__hopdir_out" ) then\
      ""cd "$__hopdir_out" || ""set __hopdir_rc = 1\
    else\
      ""set __hopdir_rc = 1\
    endif\
  endif\
endif\
endif\
""unset __hopdir_args __hopdir_out\
""eval \"\"unset __hopdir_rc\; \"\"set status = $__hopdir_rc'
