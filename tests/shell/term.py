#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal and types into it, as a user would.

    term.py STEPS COMMAND [ARG...]

STEPS holds one step a line: "expect REGEX" waits until the output so far
(since the last expect) matches REGEX, "send TEXT" types TEXT; both take
Python escapes (\\r, \\x1b). Like a terminal, it answers a status request
(ESC [5n) with "OK" (ESC [0n) and a cursor position request (ESC [6n).
Exits with the command's exit code, or 2 when an expect times out, with
everything the command showed on standard error.
"""
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import time

TIMEOUT = int(os.environ.get("TERM_PY_TIMEOUT", "20"))  # seconds a step may take


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def main():
    steps = [line.split(" ", 1) for line in sys.argv[1].splitlines() if line]
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm"
        os.execvp(sys.argv[2], sys.argv[2:])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    seen = b""
    log = b""

    def pump(deadline):
        nonlocal seen, log
        ready, _, _ = select.select([fd], [], [], max(0, deadline - time.time()))
        if not ready:
            return False
        try:
            data = os.read(fd, 65536)
        except OSError:
            return None
        if not data:
            return None
        seen += data
        log += data
        # Answer what a terminal answers.
        if b"\x1b[5n" in data:
            os.write(fd, b"\x1b[0n")
        if b"\x1b[6n" in data:
            os.write(fd, b"\x1b[1;1R")
        return True

    for kind, arg in steps:
        if kind == "send":
            os.write(fd, unescape(arg))
            continue
        pattern = re.compile(unescape(arg))
        deadline = time.time() + TIMEOUT
        while not pattern.search(seen):
            if not pump(deadline):
                sys.stderr.write("term.py: no %r in %r\n" % (arg, log[-2000:]))
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                return 2
        seen = seen[pattern.search(seen).end():]
    deadline = time.time() + TIMEOUT
    while pump(deadline):
        pass
    # The terminal closes a moment before the command is gone.
    done, status = os.waitpid(pid, os.WNOHANG)
    while not done and time.time() < deadline:
        time.sleep(0.05)
        done, status = os.waitpid(pid, os.WNOHANG)
    if not done:
        sys.stderr.write("term.py: the command did not end\n")
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        sys.stderr.buffer.write(log)
        return 2
    sys.stderr.buffer.write(log)
    return os.waitstatus_to_exitcode(status)


sys.exit(main())
