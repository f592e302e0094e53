#!/usr/bin/env bash
# hopdir --init in one shell, beside the cases that run on its code: what
# it prints is what the installed files hold, so what each defines is the
# same; the start-up line lands, past a user's c; with --cmd j it defines j
# (and ji) and no c (nor ci); an unknown shell fails with a message that
# names the shells. What each shell needs is its record of shell/shells.txt
# (read by manifest.sh).
# Run as: init.sh SHELL SHELL-FILES SOURCE-DIR, with hopdir on PATH and
# HOME a folder of the test's own.
# The code in single quotes is for the shells under test to expand:
# shellcheck disable=SC2016
set -u
shell=$1
files=$2
src=$3
fails=0
fail() {
  printf 'FAIL: %s: %s\n' "$shell" "$1" >&2
  fails=$((fails + 1))
}
# shellcheck source=tests/shell/manifest.sh
source "$src/tests/shell/manifest.sh"

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tree/abcdef/ghijklm" || exit 1
tree=$(cd "$tmp/tree" && pwd -P) || exit 1

# The record of shell/shells.txt whose tests run in this shell, and every
# shell's name and pieces.
names=() single=()
rows() {
  names+=("$1")
  if [ "$4" = "${4%% *}" ]; then single+=("$4=$1"); fi
}
each_shell rows
test_row "$shell" || { fail "no record of shell/shells.txt tests it"; exit 1; }
init_name=$t_record pieces=$(field "$t_record" pieces) installed=$(field "$t_record" installed)
read -r -a run <<<"$t_runs"

# The installed files hold the code --init prints, byte for byte: each
# piece it prints, in order, is in the installed file made of it and the
# pieces after it, or begins one (hopdir.sh: the sh core, then the lines
# that load the completion), as long as --init prints for the shell that
# is that piece alone.
read -r -a ps <<<"$pieces"
read -r -a entries <<<"$installed"
: >"$tmp/expected"
i=0
while [ "$i" -lt "${#ps[@]}" ]; do
  taken=0
  for entry in "${entries[@]}"; do
    file=${entry%%=*} parts=${entry#*=}
    read -r -a pa <<<"${parts//+/ }"
    if [ "${pa[*]}" = "${ps[*]:i:${#pa[@]}}" ]; then
      cat "$files/$file" >>"$tmp/expected"
      i=$((i + ${#pa[@]})) taken=1
      break
    fi
  done
  [ "$taken" -eq 1 ] && continue
  alone=''
  for entry in "${single[@]}"; do
    case $entry in "${ps[i]}="*) alone=${entry#*=} ;; esac
  done
  for entry in "${entries[@]}"; do
    case $entry in *"=${ps[i]}+"*) file=${entry%%=*} taken=1 ;; esac
  done
  if [ "$taken" -eq 0 ] || [ -z "$alone" ]; then
    fail "no installed file holds ${ps[i]}, which --init $init_name prints"
    break
  fi
  head -c "$(hopdir --init "$alone" | wc -c)" "$files/$file" >>"$tmp/expected"
  i=$((i + 1))
done
cmp -s <(hopdir --init "$init_name") "$tmp/expected" ||
  fail "hopdir --init $init_name is not what the files installed for it hold"

# What a shell has defined once it has read the code (the dump of its row,
# in sh code), after the installed file and after the start-up line: the
# same.
if [ -n "$t_dump" ]; then
  a=$(cd "$tree" && "$shell" -c "${t_dump//'{load}'/'. "$1"'}" sh "$files/${entries[0]%%=*}" 2>&1)
  b=$(cd "$tree" && "$shell" -c "${t_dump//'{load}'/$t_init}" sh 2>&1)
  [ "$a" = "$b" ] || fail "hopdir --init defines other things than ${entries[0]%%=*}: $(diff <(printf '%s\n' "$a") <(printf '%s\n' "$b") | head -20)"
  case $a in *'_hopdir_c '*) ;; *) fail "the dump shows no _hopdir_c: [${a:0:200}]" ;; esac
fi

# started ARGS CALL...: runs, in the tree, the start-up line with hopdir
# --init SHELL ARGS, after a user's c, and then the calls, a line each, as
# a script of the shell; prints what they print. Where the start-up line
# only writes the code (nushell's env.nu line), it runs first, and the
# line that reads the code (config.nu's) takes its place.
started() {
  local line=${t_init//"--init $init_name"/"--init $init_name$1"}
  shift
  line=${line//'{home}'/$tmp}
  if [ -n "$t_then" ]; then
    printf '%s\n' "$line" >"$tmp/first"
    (cd "$tree" && "${run[@]}" "$tmp/first") || return
    line=${t_then//'{home}'/$tmp}
  fi
  printf '%s\n' "$t_user" "$line" "$@" >"$tmp/started"
  (cd "$tree" && "${run[@]}" "$tmp/started" 2>&1)
}

# The line lands where the installed files land, past a user's c.
want="$tree/abcdef/ghijklm"
got=$(started '' 'c .ab gh' "$t_pwd")
[ "$got" = "$want" ] || fail "the start-up line, then c .ab gh: [$got]"

# --cmd j: j and ji, and no c or ci (the checks of its row print nothing
# then); j lands.
got=$(started ' --cmd j' "$t_cmd_j" 'j .ab gh' "$t_pwd")
[ "$got" = "$want" ] || fail "--cmd j: [$got]"

# An unknown shell: exit code 1, nothing on standard output, a message that
# names the shells there are, in the list's order.
out=$(hopdir --init csh 2>"$tmp/err")
rc=$?
err=$(cat "$tmp/err")
if [ "$rc" -ne 1 ] || [ -n "$out" ]; then
  fail "--init csh: exit code $rc, printed [$out]"
fi
pattern='*"csh"*'
for name in "${names[@]}"; do pattern+=" ${name}[ ,.]*"; done
# shellcheck disable=SC2053
[[ $err == $pattern ]] || fail "--init csh said [$err]"
[ "$fails" -eq 0 ]
