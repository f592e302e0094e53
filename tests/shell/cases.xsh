# The c alias in xonsh on folders with hostile names. Run as:
# xonsh --no-rc cases.xsh ALIAS-FILE SHELL TERM-PY, with hopdir on PATH,
# the tree's script in $T_TREE, and no controlling terminal, so that
# hopdir's messages and the alias's line end both reach standard error.

import os
import subprocess
import sys
import tempfile

from xonsh.dirstack import cd

fnfile, treescript = sys.argv[1], os.environ["T_TREE"]
tmp = tempfile.mkdtemp()
root = os.path.realpath(os.path.join(tmp, "tree"))
for d in (root, tmp + "/decoy"):
    os.mkdir(d)
listed = subprocess.run(["sh", treescript, root], stdout=subprocess.PIPE, check=True).stdout
names = [os.fsdecode(n) for n in listed.split(b"\n")[:-1]] + ["nl\n", "em\nbed"]
fails = []
hooks = []
# In an own row: what c calls that an alias of the user's could be named
# after (c reaches xonsh's cd and the program hopdir past any alias), each
# aliased while c runs.
own = []


def fail(msg):
    print("FAIL: " + msg, file=sys.stderr)
    fails.append(msg)


def slurp(name):
    with open(name, "rb") as f:
        return f.read()


def try_c(frags):
    """Runs c with the fragments from the tree's top: its exit code, and its
    output in tmp/out and tmp/err."""
    # xonsh's own cd, called past the aliases, a user's cd among them.
    cd([root])
    hooks.clear()
    saved = {name: aliases.get(name) for name in own}
    for name in own:
        aliases[name] = lambda args, name=name: open(tmp + "/own-" + name, "w").close()
    try:
        return ![c @(frags) > @(tmp + "/out") 2> @(tmp + "/err")].returncode
    finally:
        for name, alias in saved.items():
            if alias is None:
                del aliases[name]
            else:
                aliases[name] = alias
            if os.path.exists(tmp + "/own-" + name):
                fail(f"c {frags!r}: the user's alias {name} ran")
                os.remove(tmp + "/own-" + name)


def reach(name, *frags):
    """c with the fragments must land in root/name, print nothing, fire the
    cd event once, and cd - must go back."""
    rc = try_c(list(frags))
    if rc != 0:
        fail(f"c {frags!r}: exit code {rc}")
    if os.getcwd() != os.path.join(root, name) or $PWD != os.getcwd():
        fail(f"c {frags!r}: in {os.getcwd()!r} (PWD {$PWD!r}), not in {name!r}")
    if slurp(tmp + "/out"):
        fail(f"c {frags!r}: printed something")
    if slurp(tmp + "/err"):
        fail(f"c {frags!r}: wrote to standard error")
    if len(hooks) != 1:
        fail(f"c {frags!r}: on_chdir fired {len(hooks)} times")
    cd(["-"])
    if os.getcwd() != root:
        fail(f"c {frags!r}: cd - went to {os.getcwd()!r}")


def refuse(code, *frags):
    """c with the fragments must fail with exit code `code`, stay and print
    nothing."""
    rc = try_c(list(frags))
    if rc != code:
        fail(f"c {frags!r}: exit code {rc}, not {code}")
    if os.getcwd() != root:
        fail(f"c {frags!r}: moved to {os.getcwd()!r}")
    if slurp(tmp + "/out"):
        fail(f"c {frags!r}: printed something")


@events.on_chdir
def _count_chdir(olddir, newdir, **kwargs):
    hooks.append(newdir)


# A user's own cd and hopdir aliases, an alias c and a CDPATH, all set
# before the alias file is read, change nothing.
$CDPATH = [tmp + "/decoy"]
original_cd = aliases["cd"]
aliases["cd"] = lambda args: open(tmp + "/hijacked", "w").close()
aliases["hopdir"] = lambda args: open(tmp + "/hijacked", "w").close()
aliases["c"] = "echo the old alias c"
aliases_before = set(aliases)
names_before = set()
names_before = set(globals())

source @(fnfile)

if set(globals()) != names_before:
    fail(f"names came or went: {set(globals()) ^ names_before}")
if set(aliases) != aliases_before or not callable(aliases["c"]):
    fail(f"aliases came or went: {set(aliases) ^ aliases_before}")
reach("a;b", ".a;b")
if os.path.exists(tmp + "/hijacked"):
    fail("a user's alias ran")
aliases["cd"] = original_cd
del aliases["hopdir"]

# The cases every shell runs (tests/shell/table.txt), those of each name
# once for every name of the tree.
def row(kind, want, *typed):
    if kind == "reach":
        reach(want, *typed)
    elif kind == "refuse":
        refuse(int(want), *typed)
    elif kind == "says":
        refuse(int(want), *typed[1:])
        if slurp(tmp + "/err") != os.fsencode(typed[0] + "\n"):
            fail(f"c {typed[1:]!r}: standard error {slurp(tmp + '/err')!r}")
    elif kind == "ends":
        refuse(int(want), *typed)
        text = slurp(tmp + "/err")
        if not text.endswith(b"\n") or text.endswith(b"\n\n"):
            fail(f"c {typed!r}: standard error ends {text[-20:]!r}")
    elif kind == "stub":
        saved = list($PATH)
        $PATH.insert(0, os.environ["T_STUB"])
        $STUB_RC, $STUB_OUT = typed[0], typed[1]
        refuse(int(want), "x")
        $PATH = saved
        del $STUB_OUT, $STUB_RC
        if int(typed[0]) > 1 and slurp(tmp + "/err"):
            fail(f"c x, hopdir exiting with {typed[0]}: wrote to standard error")
    elif kind == "shows":
        rc = try_c(list(typed[1:]))
        if rc != int(want) or os.getcwd() != root or slurp(tmp + "/out") != os.fsencode(typed[0] + "\n"):
            fail(f"c {typed[1:]!r}: exit code {rc}, in {os.getcwd()!r}, printed {slurp(tmp + '/out')!r}")
    else:
        rc = try_c(list(typed))
        if rc != int(want) or os.getcwd() != root or not slurp(tmp + "/out"):
            fail(f"c {typed!r}: exit code {rc}, in {os.getcwd()!r}")


def prefixed(kind, *fields):
    """A row with a prefix: home runs it with $HOME the tree's top, put back
    after; own with aliases of the user's for cd and hopdir."""
    if kind.startswith("home "):
        was = ${...}.get("HOME")
        $HOME = root
        try:
            row(kind[5:], *fields)
        finally:
            if was is None:
                del $HOME
            else:
                $HOME = was
    elif kind.startswith("own "):
        own.extend(["cd", "hopdir"])
        try:
            row(kind[4:], *fields)
        finally:
            own.clear()
    else:
        row(kind, *fields)


with open(os.environ["T_TABLE"]) as table:
    for line in table.read().splitlines():
        # passes rows are sh's and fish's: c here refuses output that is
        # not a cd line.
        if not line or line.startswith(("#", "passes ")):
            continue
        fields = [f.replace("{root}", root).replace("{tab}", "\t").replace("{empty}", "") for f in line.split(" | ")]
        if fields[0].startswith("each "):
            for name in names:
                frag = name.split("\\")[0]
                row(fields[0][5:], *[f.replace("{name}", name).replace("{frag}", frag) for f in fields[1:]])
        else:
            prefixed(*fields)

for _, _, files in os.walk(tmp):
    if any(f.startswith("canary") for f in files):
        fail("a name ran as a command")
if $CDPATH != [tmp + "/decoy"]:
    fail(f"CDPATH changed to {$CDPATH!r}")

# Output that breaks the contract, from the stand-in.
saved = list($PATH)
$PATH.insert(0, os.environ["T_STUB"])
$STUB_RC = "0"
# xonsh's cd would glob a folder that is not there against CDPATH.
for $STUB_OUT in [f"cd {root}/a?b", f"ls {root}/a;b"]:
    refuse(1, "x")
$PATH = saved
del $STUB_OUT, $STUB_RC

subprocess.run(["rm", "-rf", tmp])
sys.exit(1 if fails else 0)
