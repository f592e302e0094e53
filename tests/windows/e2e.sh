#!/usr/bin/env bash
# hopdir.exe and c.cmd under Wine, on a temporary tree that Wine sees as
# drive T:. Usage: e2e.sh HOPDIR_EXE C_CMD. Skips without Wine.
set -uo pipefail
exe=$(realpath "$1")
ccmd=$(realpath "$2")
wine=/usr/lib/wine/wine64
source "$(dirname "$0")/../skip.sh"
[ -x "$wine" ] || skip "$wine is not installed"

tmp=$(mktemp -d)
export WINEDEBUG=-all LC_ALL=C.UTF-8
own_prefix=
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$tmp/prefix
  own_prefix=1
fi
cleanup() {
  rm -f "$WINEPREFIX/dosdevices/t:"
  [ -n "$own_prefix" ] && /usr/lib/wine/wineserver -k
  chmod -R u+w "$tmp"
  rm -rf "$tmp"
}
trap cleanup EXIT

# Wine's helper processes outlive a call and keep its output open: start them
# here, away from the files the tests read.
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
"$wine" wineboot -i </dev/null >/dev/null 2>&1

tree=$tmp/tree
mkdir -p "$tree" "$tmp/bin" "$tmp/scripts"
ln -sfn "$tree" "$WINEPREFIX/dosdevices/t:"
cp "$exe" "$ccmd" "$tmp/bin/"
winpath() { printf 'Z:%s' "${1//\//\\}"; }

fails=0
check() {  # what expected actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    fails=$((fails + 1))
  fi
}

# hopdir.exe --init prints the files as installed, byte for byte; the c.cmd
# cases below run on the one --init cmd prints, saved as the README says.
"$wine" "$tmp/bin/hopdir.exe" --init cmd </dev/null >"$tmp/init.cmd" 2>/dev/null
"$wine" "$tmp/bin/hopdir.exe" --init powershell </dev/null >"$tmp/init.ps1" 2>/dev/null
cmp -s "$tmp/init.cmd" "$ccmd" || check "hopdir --init cmd prints c.cmd" same different
cmp -s "$tmp/init.ps1" "$(dirname "$ccmd")/hopdir.ps1" ||
  check "hopdir --init powershell prints hopdir.ps1" same different
cp "$tmp/init.cmd" "$tmp/bin/c.cmd"
check_start() {  # what expected-start actual: actual begins with expected-start
  [[ $3 == "$2"* ]] || check "$1" "$2..." "$3"
}
# slurp VAR FILE: the whole file, trailing line ends included.
slurp() { IFS= read -r -d '' "$1" <"$2" || true; }

# hop DIR ARGS...: runs hopdir.exe in T:\DIR; sets out, err and rc.
hop() {
  local dir=$1
  shift
  (cd "$tree/$dir" && exec "$wine" "$exe" "$@" </dev/null >"$tmp/out" 2>"$tmp/err")
  rc=$?
  slurp out "$tmp/out"
  slurp err "$tmp/err"
}

long=long
long_frags=(long)
for i in $(seq -w 1 12); do
  long+="/L${i}_abcdefghijklmnopqrstuvwxyz"
  long_frags+=("L${i}_")
done
mkdir -p "$tree/abcdef/ghijklm" "$tree/MyDocs/Letters" "$tree/Grüße" "$tree/Some My Docs" \
  "$tree/.hidden" "$tree/readonly" "$tree/target/inside" "$tree/td." "$tree/$long" \
  "$tree/hidattr/inside" "$tree/sysattr/inside" "$tree/loops/zz"
touch "$tree/afile"
# Wine shows a folder without write bits as read-only (0x11), and a link to a
# folder as a reparse point (0x410).
chmod a-w "$tree/readonly"
ln -s target "$tree/linked"
ln -s afile "$tree/filelink"
ln -s missing "$tree/dangling"
ln -s hidattr "$tree/tohidattr"
# Two links back to their own folder: a search through them that fails must
# cost time linear in the fragments, not exponential.
ln -s . "$tree/loops/a1"
ln -s . "$tree/loops/a2"
loop_frags=(loops)
for _ in $(seq 24); do loop_frags+=(a); done
# Hidden and system bits as Wine keeps them (an extended attribute).
"$wine" cmd /c attrib +h 'T:\hidattr' </dev/null >/dev/null 2>&1
"$wine" cmd /c attrib +s 'T:\sysattr' </dev/null >/dev/null 2>&1

notfound="Sorry, similar names not found."
# cwd | arguments (one per line) | standard output | exit code | console
while IFS='|' read -r dir args want_out want_rc want_err; do
  mapfile -t argv < <(printf '%b' "$args")
  hop "$dir" "${argv[@]}"
  check "hopdir $args: output" "$(printf '%b' "$want_out")" "$out"
  check "hopdir $args: exit code" "$want_rc" "$rc"
  # The not-found message goes on to say where it looked; the unit tests
  # check those words, these only that it is the not-found message.
  case $err in "$notfound Nothing in "*) [ "$want_err" = "$notfound" ] && err=$notfound ;; esac
  check "hopdir $args: console" "$want_err" "$err"
done <<'EOF'
|ab\ngh|cd \\abcdef\\ghijklm|0|
abcdef|ab\ngh|cd \\abcdef\\ghijklm|0|
abcdef|.gh|cd \\abcdef\\ghijklm|0|
|DOC\nLeT|cd \\MyDocs\\Letters|0|
|grü|cd \\Gr\xc3\xbc\xc3\x9fe|0|
|GRÜ||1|Sorry, similar names not found. Nothing in \ matches "GRÜ". Did you mean "Grüße"?
|-C\n\\abcdef\ngh|cd \\abcdef\\ghijklm|0|
|--from=/MyDocs\nlet|cd \\MyDocs\\Letters|0|
abcdef|-C\n..\nab\ngh|cd \\abcdef\\ghijklm|0|
|-C\nT:\\abcdef\ngh|cd \\abcdef\\ghijklm|0|
|-C\nt:/MyDocs\nlet|cd \\MyDocs\\Letters|0|
abcdef|--from\nT:\ngh|cd \\abcdef\\ghijklm|0|
|-C\nZ:\\\nab||1|hopdir: --from Z:\: not on the current drive
|-C\n\\\\srv\\share\nab||1|hopdir: --from \\srv\share: not on the current drive
|--exclude\nmydocs\ndoc|cd \\Some My Docs|0|
|my docs|cd \\Some My Docs|0|
|tar\ninside|cd \\target\\inside|0|
|link\ninside|cd \\linked\\inside|0|
|hidden||1|Sorry, similar names not found.
|hidattr||1|Sorry, similar names not found.
|sysattr\ninside||1|Sorry, similar names not found.
|tohid\ninside||1|Sorry, similar names not found.
|readonly|cd \\readonly|0|
|afile||1|Sorry, similar names not found.
|filelink||1|Sorry, similar names not found.
|dangling||1|Sorry, similar names not found.
|loops\na1\nzz|cd \\loops\\a1\\zz|0|
|*||1|Sorry, similar names not found.
|ab\\gh||1|Use blank instead of backslash or slash!
|ab/gh||1|Use blank instead of backslash or slash!
EOF

usage=$'hopdir 1.0 - change directory by abbreviations\n\rhopdir: changing to \\abcdef\\ghijklm enter:  c ab gh  or  c a jkl\n'
hop ""
check "usage: output" "" "$out"
check "usage: exit code" 1 "$rc"
check "usage: console" "$usage" "$err"

hop "" "${long_frags[@]}"
check "long path" "cd \\${long//\//\\}" "$out"

hop "" "${loop_frags[@]}" qq
check "links back to their folder: exit code" 1 "$rc"
check "links back to their folder: console" "$notfound Nothing in \\loops\\a1" "${err:0:52}"

(cd "$tree" && exec "$wine" "$exe" ab gh </dev/null >/dev/full 2>"$tmp/err")
check "full disk: exit code" 1 "$?"
slurp err "$tmp/err"
check "full disk: console" "hopdir: write to standard output: " "${err:0:34}"
# A pipe whose reader is gone: both ends of a fifo opened, a write end, the
# reading one closed.
mkfifo "$tmp/fifo"
exec 3<>"$tmp/fifo" 4>"$tmp/fifo" 3<&-
(cd "$tree" && exec "$wine" "$exe" ab gh </dev/null >&4 2>"$tmp/err")
check "closed pipe: exit code" 1 "$?"
exec 4>&-
slurp err "$tmp/err"
check "closed pipe: console" "hopdir: write to standard output: " "${err:0:34}"
# Listing every match stops quietly when the reader has had enough.
exec 3<>"$tmp/fifo" 4>"$tmp/fifo" 3<&-
(cd "$tree" && exec "$wine" "$exe" --list ab gh </dev/null >&4 2>"$tmp/err")
check "closed pipe, --list: exit code" 0 "$?"
exec 4>&-
slurp err "$tmp/err"
check "closed pipe, --list: console" "" "$err"

# Every folder with an "inside", in listing order (which the file system
# picks): through the link too, never through the hidden or system folder.
hop "" --list "" inside
check "--list: every match, one a line" $'\\linked\\inside\n\\target\\inside' \
  "$(printf '%s' "$out" | LC_ALL=C sort)"
check "--list: each line ended" $'\n' "${out: -1}"

# In a console (cmd on a terminal) the message goes to the console, and
# neither redirected stream receives it.
if command -v script >/dev/null; then
  printf '@echo off\r\ncd /d T:\\\r\n"%s" zzz >"%s" 2>"%s"\r\n' "$(winpath "$exe")" \
    "$(winpath "$tmp/out")" "$(winpath "$tmp/err")" >"$tmp/scripts/console.cmd"
  script -qec "'$wine' cmd /c '$(winpath "$tmp/scripts/console.cmd")'" "$tmp/typescript" \
    </dev/null >/dev/null 2>&1
  slurp out "$tmp/out"
  slurp err "$tmp/err"
  check "console: output" "" "$out"
  check "console: standard error" "" "$err"
  grep -q "$notfound" "$tmp/typescript" || check "console: terminal" "$notfound" "(missing)"
fi

# c.cmd through cmd: names that cmd would run or expand if they ever reached
# it as code. Each case starts in T:\abcdef and records the exit code and
# where cmd ends up.
hostile=("qa a&b" "qb 50%" "qc x^y" "qd wow!" "qe (p)" "qf semi;colon,k=v" "qg %PATH%"
  "qh !PATH!" "qi&mkdir canary" "qj ^&mkdir canary" "qk %hopdir_dir%" "ql a^b!c!")
for name in "${hostile[@]}"; do mkdir -p "$tree/$name"; done

ccall() {  # SWITCHES ARGS: runs "call c.cmd ARGS" in cmd SWITCHES; sets got, err
  local bat="$tmp/scripts/case.cmd" result="$tmp/result.txt"
  printf '@echo off\r\ncd /d T:\\abcdef\r\ncall "%s" %s\r\n>"%s" echo rc=%%errorlevel%%\r\n>>"%s" cd\r\n' \
    "$(winpath "$tmp/bin/c.cmd")" "$2" "$(winpath "$result")" "$(winpath "$result")" >"$bat"
  printf 'for %%%%v in (bang exe out cp rc dir) do if defined hopdir_%%%%v echo leaked hopdir_%%%%v>>"%s"\r\n' \
    "$(winpath "$result")" >>"$bat"
  printf 'if exist "%%TEMP%%\\hopdir-*.txt" echo temporary file left>>"%s"\r\n' "$(winpath "$result")" >>"$bat"
  rm -f "$result"
  # shellcheck disable=SC2086
  "$wine" cmd $1 /c "$(winpath "$bat")" </dev/null >/dev/null 2>"$tmp/err"
  got=$(tr -d '\r' <"$result")
  slurp err "$tmp/err"
}

for name in "${hostile[@]}"; do
  ccall "" "${name:0:2}"
  check "c.cmd '$name'" "$(printf 'rc=0\nT:\\%s' "$name")" "$got"
  # A caller with delayed expansion takes another way; Wine's cmd expands
  # "%" and "!" wrongly there, so only the other names are checked.
  case $name in *[%!]*) continue ;; esac
  ccall /v:on "${name:0:2}"
  check "c.cmd /v:on '$name'" "$(printf 'rc=0\nT:\\%s' "$name")" "$got"
done
[ -z "$(find "$tree" -name canary)" ] || check "c.cmd: nothing runs from a name" "no canary" "canary"

ccall "" '"my docs" zzz'
check "c.cmd not found: exit code and folder" "$(printf 'rc=1\nT:\\abcdef')" "$got"
case $err in
  "$notfound"*$'\n'*) ;;
  *) check "c.cmd not found: the line is ended" "$notfound..." "$err" ;;
esac
# c DIR FRAGMENT...: below DIR, whatever its name holds, on the current drive
# only; a DIR that names no folder is a fragment, refused for its separator.
for name in "${hostile[@]}"; do
  # The case's own batch line and its call would expand these first.
  case $name in *[%!^]*) continue ;; esac
  mkdir -p "$tree/$name/sub"
  ccall "" "\"T:\\$name\" su"
  check "c.cmd 'T:\\$name' su" "$(printf 'rc=0\nT:\\%s\\sub' "$name")" "$got"
done
ccall "" 'T:\MyDocs let'
check "c.cmd DIR FRAGMENT" "$(printf 'rc=0\nT:\\MyDocs\\Letters')" "$got"
ccall "" '..\MyDocs let'
check "c.cmd relative DIR" "$(printf 'rc=0\nT:\\MyDocs\\Letters')" "$got"
# Every search option as without one; what prints something else prints
# and stays; a folder typed alone is entered.
ccall "" '-C T:\MyDocs let'
check "c.cmd -C DIR FRAGMENT" "$(printf 'rc=0\nT:\\MyDocs\\Letters')" "$got"
ccall "" '--exclude x T:\MyDocs let'
check "c.cmd --exclude PAT DIR FRAGMENT" "$(printf 'rc=0\nT:\\MyDocs\\Letters')" "$got"
ccall "" '--version'
check "c.cmd --version" "$(printf 'rc=0\nT:\\abcdef')" "$got"
ccall "" 'T:\MyDocs'
check "c.cmd DIR" "$(printf 'rc=0\nT:\\MyDocs')" "$got"
ccall "" '..\MyDocs'
check "c.cmd relative DIR" "$(printf 'rc=0\nT:\\MyDocs')" "$got"
ccall "" 'T:\nowhere let'
check "c.cmd DIR that names no folder" "$(printf 'rc=1\nT:\\abcdef')" "$got"
check_start "c.cmd DIR that names no folder: message" \
  "Use blank instead of backslash or slash!" "$err"
ccall "" 'Z:\tmp let'
check "c.cmd DIR on another drive" "$(printf 'rc=1\nT:\\abcdef')" "$got"
check_start "c.cmd DIR on another drive: message" \
  'hopdir: --from Z:\tmp: not on the current drive' "$err"
ccall "" 'ab gh'
check "c.cmd start at the root, from a subfolder" "$(printf 'rc=0\nT:\\abcdef\\ghijklm')" "$got"
ccall "" '.gh'
check "c.cmd start at the current folder" "$(printf 'rc=0\nT:\\abcdef\\ghijklm')" "$got"
ccall "" '"my docs"'
check "c.cmd fragment with a blank" "$(printf 'rc=0\nT:\\Some My Docs')" "$got"
# hopdir lists "td." but cmd's own parsing drops the trailing dot: cd fails.
ccall "" 'td'
check "c.cmd failing cd" "$(printf 'rc=1\nT:\\abcdef')" "$got"
ccall "" ''
check "c.cmd usage" "$(printf 'rc=1\nT:\\abcdef')" "$got"
check "c.cmd usage: nothing added after the usage line" "$usage" "$err"

if [ "$fails" -ne 0 ]; then
  echo "$fails Windows end-to-end checks failed"
  exit 1
fi
echo "Windows end-to-end checks passed"
