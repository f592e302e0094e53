#!/usr/bin/env bash
# Runs the c function's cases in one shell:
#   run.sh SHELL HOPDIR SOURCE-DIR SHELL-FILES [init]
# SHELL-FILES is the build's folder of shell files as they are installed;
# the cases read the one for SHELL, or, given init, the code of hopdir
# --init loaded the way the README says, and then also check that --init
# defines what the installed file does. Skips (tests/skip.sh) when that
# shell is not installed.
set -u
shell=$1
hopdir=$2
src=$3
files=$4
mode=${5-installed}

# shellcheck source=/dev/null
source "$src/tests/skip.sh"
command -v "$shell" >/dev/null 2>&1 || skip "$shell is not installed"
PATH="$(dirname "$hopdir"):$PATH"
export PATH

# A home of the test's own, empty at its start and removed at its end: the
# shells write their first-start files, histories and caches into it, never
# into the caller's. The caller's start-up files stay out too.
home=$(mktemp -d) || exit 1
cleanup=("$home")
trap 'rm -rf "${cleanup[@]}"' EXIT
mkdir -m 700 "$home/.run" || exit 1
export HOME=$home ZDOTDIR=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/.run
unset ENV BASH_ENV HISTFILE INPUTRC
# Interactive fish, finding no completions generated from the man pages,
# starts generating them in the background, which would write into the home
# after its removal.
mkdir -p "$XDG_DATA_HOME/fish/generated_completions" || exit 1
# The cases every shell runs, and those of ci, for its runner to read.
export T_TABLE=$src/tests/shell/table.txt T_PICKS=$src/tests/shell/picks.txt

tree=$src/tests/shell/tree.sh
# The hostile-name tree, for every runner to make, and a stand-in for
# hopdir.
export T_TREE=$tree T_STUB=$src/tests/shell/stub

# How the shell is started, and what --init takes for it: its record of
# shell/shells.txt; the cases load the first file installed for it.
# shellcheck source=tests/shell/manifest.sh
source "$src/tests/shell/manifest.sh"
if ! test_row "$shell"; then
  echo "FAIL: no record of shell/shells.txt tests $shell"
  exit 1
fi
init_name=$t_record
read -r -a run <<<"$t_runs"
init=${t_init//'{home}'/$home}
cases=$src/tests/shell/$t_cases
call=$t_call
read -r fn _ <<<"$(field "$init_name" installed)"
fn=$files/${fn%%=*}
if [ "$shell" = fish ]; then
  # Before its first prompt, the first fish in a home sets some thirty
  # universal variables (colours, key bindings) that every fish there
  # shares: the interactive ones the cases start would add them while
  # the cases compare the variables they have before and after. That
  # happens here first, as in a home where fish has run before.
  fish -c 'emit fish_prompt' </dev/null >/dev/null 2>&1
fi
# With init, the cases read the code hopdir --init prints, from a file,
# in each shell's own way, with a user's aliases and functions in place;
# the strict modes and the terminal read it through the README's start-up
# line, which init.sh also tries with an alias c in place.
line=$fn
if [ "$mode" = init ]; then
  # The line is the README's (nushell's names a file of the test's own).
  if ! sed 's/\\|/|/g' "$src/README.md" | grep -q -F -- "${init%% save -f *}"; then
    echo "FAIL: the README has no start-up line [$init]"
    exit 1
  fi
  line=$home/start-up-line
  printf '%s\n' "$init" >"$line" || exit 1
  fn=$home/init-code
  if [ "$shell" = nu ]; then
    # The README's env.nu line writes the file that config.nu sources.
    nu --no-config-file -c "$init" || exit 1
    fn=$home/hopdir.nu line=$fn
  else
    hopdir --init "$init_name" >"$fn" || exit 1
  fi
fi
call=${call//'{file}'/$line}

# No controlling terminal: hopdir's messages, and the line end after them,
# go to standard error, where the cases can see them.
# ci's cases need a terminal, which python3 drives.
termpy=''
if command -v python3 >/dev/null 2>&1; then
  termpy=$src/tests/shell/term.py
else
  echo "no python3 here: ci's terminal cases are left out"
fi
if [ "$shell" = tcsh ]; then
  # An alias cannot be redirected: the cases watch the files that their
  # own output goes to, opened for appending so that every write lands at
  # the end.
  logs=$(mktemp -d) || exit 1
  cleanup+=("$logs")
  : >"$logs/out" && : >"$logs/err" || exit 1
  # shellcheck disable=SC2094
  setsid -w "${run[@]}" "$cases" "$fn" "$tree" "$logs/out" "$logs/err" \
    >>"$logs/out" 2>>"$logs/err" </dev/null
  rc=$?
  grep -a 'FAIL' "$logs/err"
  [ "$rc" -eq 0 ] || exit 1
elif [ "$shell" = nu ]; then
  setsid -w "${run[@]}" -c "const fnfile = '$fn'; source '$cases'" \
    </dev/null || exit 1
else
  setsid -w "${run[@]}" "$cases" "$fn" "$shell" "$termpy" </dev/null || exit 1
fi

# Loaded and used under a caller's hostile settings.
bash "$src/tests/shell/settings.sh" "$shell" "$line" "$termpy" || exit 1
if [ "$mode" = init ]; then
  bash "$src/tests/shell/init.sh" "$shell" "$files" "$src" || exit 1
fi

# On a terminal both go to the terminal, not to standard error.
empty=$(mktemp -d) || exit 1
cleanup+=("$empty")
printf '%s\n' "$call" >"$empty/call"
if ! SHELL=/bin/sh script -qec true /dev/null </dev/null >/dev/null 2>&1; then
  echo "no pseudo-terminal here: the terminal case is left out"
  exit 0
fi
seen=$(cd "$empty" &&
  SHELL=/bin/sh script -qec "${run[*]} '$empty/call' '$line' 2>'$empty/err'" /dev/null </dev/null)
want=$'Sorry, similar names not found. Nothing in '"$empty"$' matches "zzz".\r\n rc=1'
if [ "$seen" != "$want" ] || [ -s "$empty/err" ]; then
  printf 'FAIL: on a terminal, c .zzz showed [%q] and wrote %s bytes to standard error\n' \
    "$seen" "$(wc -c <"$empty/err")"
  exit 1
fi
