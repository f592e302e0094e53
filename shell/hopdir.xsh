# hopdir's c command for xonsh, a callable alias.
# Set up: add this line to ~/.xonshrc:
#   execx($(hopdir --init xonsh))
# or read the installed file:
#   source @HOPDIR_SHARE_DIR@/hopdir.xsh
#
# hopdir prints "cd " and a path; c changes to that path literally. Never
# pass hopdir's output to eval or execx: a folder named $(rm -rf ~) or
# @(...) would run.
#
# source runs this file in the shell's own namespace: everything but the
# alias lives inside one function, which is deleted again. Setting the
# alias replaces an alias c.


def _hopdir_make_c():
    import os
    import shutil
    import subprocess

    from xonsh.built_ins import XSH
    from xonsh.dirstack import cd
    from xonsh.tools import unthreadable

    # On the main thread, as cd itself runs: a threaded alias whose output
    # is redirected can lose its streams before the shell reads them.
    @unthreadable
    def c(args, stdin=None, stdout=None, stderr=None):
        env = XSH.env.detype()
        # hopdir itself, found on PATH: no alias or function of the user's
        # reaches it.
        program = shutil.which("hopdir", path=env.get("PATH", ""))
        if program is None:
            print("c: hopdir: command not found", file=stderr)
            return 127
        # Options that print something of hopdir's own (--help, --list,
        # ...), or that it refuses: hopdir as typed, its output passed on.
        # Else hopdir reads the arguments as typed (options, a folder
        # first; the shell expands "~") and prints the cd line, as bytes:
        # the path may hold line feeds, trailing ones too, and bytes that
        # are not UTF-8.
        own = bool(args) and args[0].startswith("-") and subprocess.run(
            [program, "--typed", "prints", *args], env=env
        ).returncode == 0
        done = subprocess.run(
            [program, "--typed", "c", *args], env=env, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE
        )
        if done.stderr:
            stderr.write(done.stderr.decode("utf-8", "replace"))
            stderr.flush()
        # After a failure hopdir has said why, its line ended.
        if done.returncode != 0:
            return done.returncode
        if own:
            stdout.flush()
            if hasattr(stdout, "buffer"):
                stdout.buffer.write(done.stdout)
                stdout.buffer.flush()
            else:
                stdout.write(done.stdout.decode("utf-8", "replace"))
            return 0
        if not (done.stdout.startswith(b"cd /") or done.stdout.startswith(b"cd ./")):
            return 1
        path = os.fsdecode(done.stdout[3:])
        # xonsh's own cd keeps cd -, the directory stack and the on_chdir
        # event working. Asked for a folder that is not there, it would
        # expand and glob the name against CDPATH: hence the test first.
        if not os.path.isdir(path):
            return 1
        _, err, rc = cd([path])
        if err:
            stderr.write(err)
        return 1 if rc else 0

    return c


# The name hopdir --init --cmd NAME gives: NAME, c by default.
aliases["HOPDIR_CMD"] = _hopdir_make_c()
del _hopdir_make_c
