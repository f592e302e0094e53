#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/.

Each command seed is a readable case (tree, start folder, arguments) encoded
the way command_fuzzer.cpp decodes its input; rerun after changing either.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DIR = 0x10


def text(s):
    # Every byte escaped, so the decoder takes it as given.
    out = bytearray()
    for c in s.encode("latin-1"):
        out += bytes([0xA0, c])
    return bytes(out)


def command_seed(entries, args, cwd="", backslash=False, stdout_fails=False, root=0):
    """entries: (path, attributes, flags) in listing order, parents first."""
    flags = (1 if backslash else 0) | (6 if stdout_fails else 0)
    out = bytearray([flags, len(entries)])
    dirs = [""]
    for path, attributes, dir_flags in entries:
        parent, name = path.rsplit("/", 1)
        assert 1 <= len(name) <= 12
        out += bytes([len(dirs) - 1 - dirs.index(parent)])
        out += bytes([DIR if attributes == DIR else 0xC0 | attributes, dir_flags, len(name) - 1])
        out += text(name)
        if attributes & DIR:
            dirs.append(path)
    out += bytes([root, dirs.index(cwd), len(args) if len(args) < 5 else 0xE0 + len(args) - 5])
    for a in args:
        assert len(a) < 16
        out += bytes([0, len(a)]) + text(a)
    return bytes(out)


def tree(*paths):
    return [(p, DIR, 0) for p in paths]


COMMAND = {
    "walk": command_seed(tree("/apps", "/abcdef", "/bin", "/abcdef/ghijklm"), ["a", "jkl"]),
    "backtrack": command_seed(
        tree("/ka", "/ka/kb", "/ka/kb/nothing", "/kaa", "/kaa/zz", "/xka", "/xka/abc",
             "/xka/abc/cat"), ["ka", "b", "c"]),
    "ranking": command_seed(tree("/xab", "/ab", "/yyab", "/zab", "/cd"), ["ab"]),
    "start": command_seed(tree("/os2", "/os2/apps", "/os2/apps/abc", "/os2/apps/xab", "/os2/.x"),
                          [".", "ab"], cwd="/os2"),
    "dots": command_seed(tree("/os2", "/os2/ab") + [("/os2/.x", DIR, 0)], ["..x"], cwd="/os2"),
    "attributes": command_seed(
        [("/.", DIR, 0), ("/..", DIR, 0), ("/ab", 0x00, 0), ("/abc", 0x11, 0), ("/abd", 0x30, 0),
         ("/abe", DIR, 0)], ["AB"]),
    "closed": command_seed(
        [("/ab", DIR, 0x0F), ("/ab/c", DIR, 0), ("/abx", DIR, 0xF0), ("/abx/c", DIR, 0),
         ("/zab", DIR, 0), ("/zab/cc", DIR, 0)], ["ab", "c"], backslash=True),
    "case": command_seed(tree("/MyDocs", "/MyDocs/Letters", "/\xc9t\xe9"), ["DOC", "LeT"]),
    "usage": command_seed(tree("/abcdef"), []),
    "separator": command_seed(tree("/ab"), ["ab", "c/d", "e\\f"]),
    "deep": command_seed(tree(*["/d" * i for i in range(1, 21)]), ["d"] * 20,
                         stdout_fails=True),
}

MATCH = {
    "partial": b"\x03\x00aabaaabaab",
    "empty": b"\x00\x00",
    "empty-name": b"\x01\x00x",
    "long": b"\x00\x01" + b"a" * 255 + b"b" + b"a" * 600 + b"b",
    "high-bytes": b"\x02\x00\xe9\xc9\xc9\xe9\xe9",
}


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


write("command_fuzzer", COMMAND)
write("match_fuzzer", MATCH)
