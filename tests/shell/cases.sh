# The c and ci functions in a real sh-family shell (bash, zsh, dash, ksh,
# mksh) on folders with hostile names. Run as: SHELL cases.sh FUNCTION-FILE
# SHELL TERM-PY, with hopdir on PATH and no controlling terminal, so that
# hopdir's messages and the function's line end both reach standard error;
# TERM-PY (tests/shell/term.py) gives ci its terminal, and is left out
# when empty.
# Names (and a "~" as typed) are meant literally, the stand-in cd is
# called through an alias, and bash needs shopt to expand that alias:
# shellcheck disable=SC2015,SC2016,SC2088,SC2317,SC3044,SC3040,SC2139,SC2123,SC3054,SC2296,SC3003

fnfile=$1
shell=$2
termpy=$3
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
root=$tmp/tree
mkdir "$root" "$tmp/decoy" || exit 1
root=$(cd "$root" && pwd -P) || exit 1
fails=0
rc=0 got='' name='' want='' text='' saved='' opts='' defs='' first='' opt='' i=0 word=''
line='' rest='' field='' kind='' rest2='' cell_name='' cell_frag='' cell_i=''
table='' mode='' p_answer='' p_code='' p_folder='' p_dir='' hijack='' home_set='' home_was=''
tab=$(printf '\t')

fail() {
  printf 'FAIL: %s\n' "$1" >&2
  fails=$((fails + 1))
}

# The physical working directory, trailing newlines included.
here() {
  got=$(pwd -P; printf x)
  got=${got%?x}
}

# File contents, trailing newlines included.
slurp() {
  text=$(cat "$1"; printf x)
  text=${text%x}
}

# Where an interactive shell on term.py said it went, the folder and "x"
# on lines of their own in $tmp/at, in got; false when it said nothing.
went() {
  got='(nowhere)'
  [ -e "$tmp/at" ] || return 1
  slurp "$tmp/at"
  got=${text%"$nl"x"$nl"}
}

# Runs c "$@" from the tree's top: its exit code in rc, its output in
# $tmp/out and $tmp/err, and where it left the shell in got; in an own
# row, with the user's functions in place (case, as [ may be one of them).
try_c() {
  cd "$root" || exit 1
  case $hijack in
    '')
      c "$@" >"$tmp/out" 2>"$tmp/err"
      rc=$?
      ;;
    *) with_hijacks c "$@" ;;
  esac
  here
}

# c "$@" from the tree's top must land in $root/$name, print nothing, and
# cd - must go back.
reach() {
  name=$1
  shift
  try_c "$@"
  [ "$rc" -eq 0 ] || fail "c $*: exit code $rc"
  [ "$got" = "$root/$name" ] || fail "c $*: in [$got], not in [$root/$name]"
  [ -s "$tmp/out" ] && fail "c $*: printed something"
  [ -s "$tmp/err" ] && fail "c $*: wrote to standard error"
  cd - >/dev/null || fail "c $*: cd - failed"
  here
  [ "$got" = "$root" ] || fail "c $*: cd - went to [$got]"
}

# c "$@" must fail with exit code $1 and leave the directory alone.
refuse() {
  want=$1
  shift
  try_c "$@"
  [ "$rc" -eq "$want" ] || fail "c $*: exit code $rc, not $want"
  [ "$got" = "$root" ] || fail "c $*: moved to [$got]"
  [ -s "$tmp/out" ] && fail "c $*: printed something"
}

# The hostile-name tree (tree.sh), its names in "$@", the two with a line
# feed among them.
nl='
'
sh "$T_TREE" "$root" >"$tmp/names" || exit 1
set --
while IFS= read -r name; do set -- "$@" "$name"; done <"$tmp/names"
set -- "$@" "nl$nl" "em${nl}bed"
mkdir -p "$tmp/decoy/lvl one/inner" "$tmp/decoy/lvl one/tab	x" || exit 1

# A user's own cd, as a function and as an alias, and a CDPATH, all set
# before the function file is read, must change nothing.
cd "$root" || exit 1
CDPATH=$tmp/decoy
export CDPATH
cd() { : >"$tmp/hijacked-function"; }
alias cd=': >"$tmp/hijacked-alias";'
[ -z "${BASH_VERSION-}" ] || shopt -s expand_aliases

# Names only; mksh's KSH_MATCH, like $_, follows every pattern match,
# bash sets COLUMNS, LINES and HISTCMD when it likes, and ksh93 sets
# _AST_FEATURES when its echo first looks up the system's conventions
# (after c --bogus's line end, unless an earlier command did).
# bash in POSIX mode lists no function bodies, whose lines could look like
# assignments.
vars() {
  ([ -z "${BASH_VERSION-}" ] || set -o posix; set) |
    LC_ALL=C sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)=.*/\1/p' | LC_ALL=C sort -u |
    grep -v -x -e OLDPWD -e PWD -e _ -e LINENO -e RANDOM -e SECONDS -e KSH_MATCH \
      -e COLUMNS -e LINES -e HISTCMD -e _AST_FEATURES
}
vars >"$tmp/vars-before"
opts="$-$(set -o)"

# Aliases the user had when the file was read: one named c (which used to
# turn the definition into a syntax error or into a function of another
# name) and one for every builtin the function calls. They are expanded
# while the file is read, so they go again right after it, before this
# script reads on. Each one that ran leaves a file behind.
for name in c command builtin printf echo set return shift unalias hopdir read eval '['; do
  alias "$name=: >\"\$tmp/alias-$name\";" 2>/dev/null
done
alias c='cd ..'
# shellcheck disable=SC1090
. "$fnfile"
for name in c command builtin printf echo set return shift unalias hopdir read eval '['; do
  \unalias "$name" 2>/dev/null
done
alias c >/dev/null 2>&1 && fail "the alias c is still there"
for name in c command builtin printf echo set return shift unalias hopdir read eval '['; do
  [ -e "$tmp/alias-$name" ] && fail "the alias $name ran"
done

c '.a;b' >"$tmp/out"
rc=$?
here
unalias cd
unset -f cd
[ "$rc" -eq 0 ] && [ "$got" = "$root/a;b" ] || fail "with a user's cd: exit code $rc, in [$got]"
[ -s "$tmp/out" ] && fail "with a user's cd: printed something"
[ -e "$tmp/hijacked-function" ] && fail "the user's cd function ran"
[ -e "$tmp/hijacked-alias" ] && fail "the user's cd alias ran"

# Functions the user defines afterwards, named after the builtins c calls,
# where the shell lets a function have that name: c must not call them.
# (A function named command, or builtin in zsh, cannot be got round.)
for name in printf echo '[' set return shift read eval hopdir test builtin; do
  [ "$name" = builtin ] && [ -n "${ZSH_VERSION-}" ] && continue
  ( eval "$name() { :; }" ) 2>/dev/null || continue
  defs="$defs $name() { : >\"\$tmp/function-$name\"; };"
done
# Runs "$@" with those functions defined, for as long as it runs: its exit
# code in rc, its output in $tmp/out and $tmp/err.
with_hijacks() {
  eval "$defs"
  "$@" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  unset -f printf echo '[' set return shift read eval hopdir test builtin 2>/dev/null
  for word in printf echo '[' set return shift read eval hopdir test builtin; do
    [ -e "$tmp/function-$word" ] && fail "$*: the function $word ran"
  done
}
# own KIND ARG...: the row with those functions in place around c.
own() {
  hijack=1
  "$@"
  hijack=''
}
# home KIND ARG...: the row with HOME the tree's top, put back after.
home() {
  home_set=${HOME+1} home_was=${HOME-}
  HOME=$root
  export HOME
  "$@"
  if [ -n "$home_set" ]; then HOME=$home_was; else unset HOME; fi
}
# c "$@" must print something, exit with code $1 and stay.
prints() {
  want=$1
  shift
  try_c "$@"
  [ "$rc" -eq "$want" ] && [ "$got" = "$root" ] && [ -s "$tmp/out" ] ||
    fail "c $*: exit code $rc, in [$got], printed $(wc -c <"$tmp/out") bytes"
}
# c "$@" must print $2 and a line end, exit with code $1 and stay.
shows() {
  want=$1 opt=$2
  shift 2
  try_c "$@"
  slurp "$tmp/out"
  [ "$rc" -eq "$want" ] && [ "$got" = "$root" ] && [ "$text" = "$opt$nl" ] ||
    fail "c $*: exit code $rc, in [$got], printed [$text]"
}
# c "$@" must fail as refuse has it, standard error $2 and a line end.
says() {
  want=$1 opt=$2
  shift 2
  refuse "$want" "$@"
  slurp "$tmp/err"
  [ "$text" = "$opt$nl" ] || fail "c $*: standard error [$text]"
}
# c "$@" must fail as refuse has it, standard error ending its line once.
ends() {
  refuse "$@"
  slurp "$tmp/err"
  [ "${text%"$nl"}" != "$text" ] && [ "${text%"$nl$nl"}" = "$text" ] ||
    fail "c $*: standard error ends [$text]"
}
# c x, with hopdir a stand-in printing $3 and exiting with $2, must fail
# as refuse has it; past hopdir's own codes, without a word.
stub() {
  saved=$PATH
  PATH=$T_STUB:$PATH
  STUB_RC=$2 STUB_OUT=$3
  export STUB_RC STUB_OUT
  refuse "$1" x
  PATH=$saved
  unset STUB_RC STUB_OUT
  [ "$2" -le 1 ] || ! [ -s "$tmp/err" ] || fail "c x, hopdir exiting with $2: wrote to standard error"
}
# c "$@", with hopdir a stand-in printing $2 (printf's %b) and exiting
# with $1, must exit with $1 and stay, printing $2 byte for byte if $1 is
# 0 and ending the line on standard error if $1 is 1.
passes() {
  want=$1 opt=$2
  shift 2
  saved=$PATH
  PATH=$T_STUB:$PATH
  STUB_RC=$want STUB_OUT=$opt
  export STUB_RC STUB_OUT
  try_c "$@"
  PATH=$saved
  unset STUB_RC STUB_OUT
  printf '%b' "$opt" >"$tmp/want"
  slurp "$tmp/err"
  [ "$rc" -eq "$want" ] || fail "c $* printing [$opt]: exit code $rc, not $want"
  [ "$got" = "$root" ] || fail "c $* printing [$opt]: moved to [$got]"
  [ "$want" -ne 0 ] || cmp -s "$tmp/out" "$tmp/want" ||
    fail "c $* printing [$opt]: printed [$(cat "$tmp/out")]"
  [ -z "$text" ] || fail "c $* printing [$opt]: standard error [$text]"
}
# The folders of ci's cases (picks.txt) and the completion's: each hostile
# name the second of two choices, so a pick that fell back to the first
# would show.
mkdir "$tmp/nofzf" || exit 1
ln -s "$(command -v hopdir)" "$(command -v awk)" "$tmp/nofzf/" || exit 1
i=0
for name; do
  i=$((i + 1))
  mkdir -p "$tmp/pick/$i/z first" "$tmp/pick/$i/_z$name" || exit 1
  : >"$tmp/pick/$i/_z$name/peek"
done
# pick MODE STEPS DIR FRAGMENT...: ci FRAGMENT... in DIR on a terminal that
# term.py types STEPS into; its exit code in rc, where it went in got.
pick() {
  opt=$1 want=$2 got=$3
  shift 3
  python3 "$termpy" "$want" "$shell" -c '
    . "$1"
    cd "$2" || exit 1
    t=$3
    [ "$4" = fzf ] || PATH=$3/nofzf
    shift 4
    ci "$@"
    echo "$?" >"$t/rc"
    { pwd -P; echo x; } >"$t/at"' \
    sh "$fnfile" "$got" "$tmp" "$opt" "$@" >"$tmp/pick.log" 2>&1 ||
    { fail "ci $* ($opt): no answer"; tr -d '\033' <"$tmp/pick.log" | tail -c 600 >&2; }
  rc=$(cat "$tmp/rc")
  slurp "$tmp/at"
  got=${text%"$nl"x"$nl"}
}
# answer MODE NAME STEP...: how NAME is answered in MODE, for picks.
answer() {
  mode=$1 want=$2
  shift 2
  printf '%s\n' "$@" >"$tmp/answer-$mode-$want"
}
# picks NAME CODE FOLDER DIR ARG...: ci ARG... in DIR, answered as NAME in
# each mode that has that answer ("-": nothing typed, in both), must exit
# with CODE in FOLDER.
picks() {
  [ -n "$termpy" ] || return 0
  p_answer=$1 p_code=$2 p_folder=$3 p_dir=$4
  shift 4
  for mode in fzf menu; do
    if [ "$p_answer" = - ]; then
      text=''
    elif [ -e "$tmp/answer-$mode-$p_answer" ]; then
      slurp "$tmp/answer-$mode-$p_answer"
    else
      continue
    fi
    pick "$mode" "$text" "$p_dir" "$@"
    [ "$rc" -eq "$p_code" ] && [ "$got" = "$p_folder" ] ||
      fail "ci $* ($mode, $p_answer): exit code $rc, in [$got]"
  done
}
# $field with every $1 in it made $2, left to right.
put() {
  rest2=$field field=''
  while :; do
    case $rest2 in
      *"$1"*) field=$field${rest2%%"$1"*}$2 rest2=${rest2#*"$1"} ;;
      *) field=$field$rest2 && break ;;
    esac
  done
}
# table_line LINE NAME FRAG I: runs the case of one line of the table,
# NAME, FRAG and I in place of {name}, {frag} and {i}.
table_line() {
  rest=$1 cell_name=$2 cell_frag=$3 cell_i=$4
  set --
  while :; do
    field=${rest%%" | "*}
    put '{root}' "$root"
    put '{tab}' "$tab"
    put '{empty}' ''
    put '{name}' "$cell_name"
    put '{frag}' "$cell_frag"
    put '{i}' "$cell_i"
    put '{pick}' "$tmp/pick"
    set -- "$@" "$field"
    case $rest in
      *" | "*) rest=${rest#*" | "} ;;
      *) break ;;
    esac
  done
  kind=$1
  shift
  # A prefix (own, home) is a function that runs the kind after it.
  case $kind in
    *' '*) "${kind%% *}" "${kind#* }" "$@" ;;
    *) "$kind" "$@" ;;
  esac
}
# The cases every shell runs (tests/shell/table.txt) and ci's (picks.txt),
# those of each name once for every name of the tree.
for table in "$T_TABLE" "$T_PICKS"; do
  while IFS= read -r line <&3; do
    case $line in
      '#'* | '') ;;
      'each '*)
        i=0
        for name; do
          i=$((i + 1))
          table_line "${line#each }" "$name" "${name%%\\*}" "$i"
        done
        ;;
      *) table_line "$line" '' '' '' ;;
    esac
  done 3<"$table"
done

# zsh: a cd hook's output reaches the caller, and cdpath, tied to CDPATH,
# stays as it was: set, set empty or unset.
if [ -n "${ZSH_VERSION-}" ]; then
  cd "$root" || exit 1
  chpwd() { printf 'hook in %s\n' "${PWD##*/}"; }
  c '.lvl one' >"$tmp/out"
  rc=$?
  unset -f chpwd
  slurp "$tmp/out"
  [ "$rc" -eq 0 ] && [ "$text" = "hook in lvl one$nl" ] || fail "zsh: chpwd printed [$text]"
  saved=$CDPATH
  # shellcheck disable=SC2154
  for opt in 'cdpath=()' 'cdpath=("")' 'CDPATH=/x:' 'unset CDPATH'; do
    eval "$opt"
    want=$(typeset -p CDPATH cdpath 2>&1)
    try_c '.a;b'
    text=$(typeset -p CDPATH cdpath 2>&1)
    [ "$text" = "$want" ] || fail "zsh: after $opt, c left [$text], not [$want]"
    try_c "$root/a;b"
    text=$(typeset -p CDPATH cdpath 2>&1)
    [ "$text" = "$want" ] || fail "zsh: after $opt, c PATH left [$text], not [$want]"
  done
  CDPATH=$saved
  export CDPATH
fi

# bash's completion, called as bash calls it. Where it sets the line
# (fzf's pick, or the only path) or leaves a list, the line is run as the
# shell would read it: every hostile name must come through the quoting.
# A stand-in fzf picks the second path.
if [ -n "${BASH_VERSION-}" ]; then
  mkdir "$tmp/fakefzf" || exit 1
  ln -s "$(command -v hopdir)" "$(command -v awk)" "$tmp/fakefzf/" || exit 1
  printf '#!/bin/sh\nexec awk '\''BEGIN { RS = "\\0" } NR == 2 { print }'\''\n' >"$tmp/fakefzf/fzf"
  chmod +x "$tmp/fakefzf/fzf"
  # complete_c DIR WORD...: the completion for "c WORD..." in DIR, the last
  # word the one under the cursor.
  complete_c() {
    cd "$1" || exit 1
    shift
    unset COMP_WORDS COMPREPLY _hopdir_line
    COMP_WORDS[0]=c
    COMP_CWORD=0
    for word; do
      COMP_CWORD=$((COMP_CWORD + 1))
      COMP_WORDS[COMP_CWORD]=$word
    done
    _hopdir_complete c "$word" "${COMP_WORDS[COMP_CWORD - 1]}" 2>"$tmp/err"
  }
  # Runs line $2 in $1 and checks that it went to $3.
  run_line() {
    cd "$1" || exit 1
    eval "$2"
    rc=$?
    here
    [ "$rc" -eq 0 ] && [ "$got" = "$3" ] || fail "completion: [$2] went to [$got], not [$3]"
  }
  saved=$PATH
  for opt in menu fzf; do
    i=0
    for name; do
      i=$((i + 1))
      PATH=$tmp/nofzf
      [ "$opt" = menu ] || PATH=$tmp/fakefzf
      # c's only argument: the list (or fzf's pick) replaces it.
      complete_c "$tmp/pick/$i" .z
      PATH=$saved
      if [ "$opt" = menu ]; then
        [ "${#COMPREPLY[@]}" -eq 2 ] || fail "completion of c .z: ${#COMPREPLY[@]} paths"
        run_line "$tmp/pick/$i" "c ${COMPREPLY[0]-}" "$tmp/pick/$i/z first"
        run_line "$tmp/pick/$i" "c ${COMPREPLY[1]-}" "$tmp/pick/$i/_z$name"
      else
        [ "${#COMPREPLY[@]}" -eq 1 ] || fail "completion of c .z with fzf: ${#COMPREPLY[@]} paths"
        run_line "$tmp/pick/$i" "c ${COMPREPLY[0]-}" "$tmp/pick/$i/_z$name"
      fi
      # After a fragment: the line becomes c and fzf's pick, or c and the
      # list for the next Tab.
      PATH=$tmp/nofzf
      [ "$opt" = menu ] || PATH=$tmp/fakefzf
      complete_c "$tmp/pick/$i" .z ''
      PATH=$saved
      [ -z "${COMPREPLY[*]-}" ] || fail "completion of c .z '': replaced the word"
      if [ "$opt" = menu ]; then
        [ "${_hopdir_line-}" = 'c ' ] || fail "completion of c .z '': line [${_hopdir_line-}]"
        complete_c "$tmp/pick/$i" ''
        run_line "$tmp/pick/$i" "c ${COMPREPLY[1]-}" "$tmp/pick/$i/_z$name"
        complete_c "$tmp/pick/$i" "${COMPREPLY[1]%?}"
        [ "${#COMPREPLY[@]}" -eq 1 ] || fail "completion of the list narrowed: ${#COMPREPLY[@]} paths"
        unset _hopdir_list
      else
        run_line "$tmp/pick/$i" "${_hopdir_line-}" "$tmp/pick/$i/_z$name"
      fi
    done
  done
  # Fragments as they may be typed: quoted, escaped, or still being typed.
  PATH=$tmp/nofzf
  for opt in "'.lvl one'" '".lvl one"' '.lvl\ one' "\$'.lvl\\x20one'" "'.lvl'\\ \"one\""; do
    complete_c "$root" "$opt" ''
    run_line "$root" "${_hopdir_line-false}" "$root/lvl one"
  done
  complete_c "$root" .lvl 'tab'
  run_line "$root" "${_hopdir_line-false}" "$root/lvl one/tab	x"
  # A path being typed as the only argument: folders.
  complete_c "$root" "$root/lvl"
  case " ${COMPREPLY[*]-} " in
    *" $root/lvl one "*) ;;
    *) fail "completion of c $root/lvl: [${COMPREPLY[*]-}]" ;;
  esac
  # Below a folder named first, as c takes it, "~" the home folder.
  complete_c "$tmp" "'$root'" lvl ''
  run_line "$tmp" "${_hopdir_line-false}" "$root/lvl one"
  complete_c "$tmp" "'$root/lvl one'" ta
  run_line "$tmp" "${_hopdir_line-false}" "$root/lvl one/tab	x"
  # With options, as c takes them.
  complete_c "$tmp" -C "'$root'" lvl ''
  run_line "$tmp" "${_hopdir_line-false}" "$root/lvl one"
  complete_c "$tmp" --exclude=x "'$root/lvl one'" ta
  run_line "$tmp" "${_hopdir_line-false}" "$root/lvl one/tab	x"
  first=$HOME
  HOME=$root
  complete_c "$tmp" '~' lvl ''
  run_line "$tmp" "${_hopdir_line-false}" "$root/lvl one"
  complete_c "$tmp" '~/lvl\ one' ta
  run_line "$tmp" "${_hopdir_line-false}" "$root/lvl one/tab	x"
  HOME=$first
  # Never a line that c refuses, nor a word that would run.
  refuse_completion() {
    complete_c "$root" "$@"
    [ -z "${COMPREPLY[*]-}" ] && [ -z "${_hopdir_line-}" ] ||
      fail "completion of c $*: [${COMPREPLY[*]-}] [${_hopdir_line-}]"
  }
  refuse_completion --list .lvl ''
  refuse_completion -C "$root" --help ''
  refuse_completion .lvl a/b
  refuse_completion ab/cd .lvl ''
  refuse_completion "$root/nothere" lvl ''
  refuse_completion "'$root/lvl one'" ab/cd ''
  refuse_completion .zzz ''
  refuse_completion '$(touch\ canary)' ''
  refuse_completion '`touch\ canary`' ''
  refuse_completion '"$(touch canary)"' ''
  refuse_completion '.lvl$x' ''
  PATH=$saved
  # And once in an interactive bash on a terminal, where the status answer
  # and the key binding set the line: fzf's pick, and the only path.
  if [ -n "$termpy" ]; then
    mkdir "$tmp/fzf" || exit 1
    ln -s "$(command -v hopdir)" "$(command -v fzf)" "$tmp/fzf/" || exit 1
    printf '%s\n' '. "$T_FN"; PS1="P> "; cd "$T_DIR" || exit 1; PATH=$T_PATH' >"$tmp/rc"
    # Without fzf the first Tab after a fragment shows the list.
    T_FN=$fnfile T_DIR=$tmp/pick/1 T_PATH=$tmp/nofzf python3 "$termpy" 'expect P> 
send c .z \t
expect (?s)(first.*_z|_z.*first).*P> c 
send \x15exit 0\r' bash --rcfile "$tmp/rc" -i >"$tmp/pick.log" 2>&1 ||
      { fail "interactive bash: c .z <Tab> without fzf showed no list"; tail -c 800 "$tmp/pick.log" | cat -v >&2; }
    i=0
    for name; do
      i=$((i + 1))
      for want in 'send c .z \t
expect c>
expect 2/2
send \x1b[A\r' 'send c ._z \t'; do
        rm -f "$tmp/at"
        T_FN=$fnfile T_DIR=$tmp/pick/$i T_PATH=$tmp/fzf T_AT=$tmp/at python3 "$termpy" "expect P> 
$want
expect P> c 
send \\r
expect P> 
send { pwd -P; echo x; } >\"\$T_AT\"; exit\\r" bash --rcfile "$tmp/rc" -i >"$tmp/pick.log" 2>&1
        went
        [ "$got" = "$tmp/pick/$i/_z$name" ] ||
          fail "interactive bash: [${want%%\\t*}] went to [$got]"
      done
    done
    # bash hands the completion "--exclude=qq" split at "=" (COMP_WORDS):
    # the line is still made "c PATH", and goes there.
    rm -f "$tmp/at"
    T_FN=$fnfile T_DIR=$root T_PATH=$tmp/nofzf T_AT=$tmp/at python3 "$termpy" 'expect P> 
send c --exclude=qq .lvl\\ one ta\t
expect P> c .?/
send \r
expect P> 
send { pwd -P; echo x; } >"$T_AT"; exit\r' bash --rcfile "$tmp/rc" -i >"$tmp/pick.log" 2>&1
    went
    [ "$got" = "$root/lvl one/tab	x" ] ||
      { fail "interactive bash: c --exclude=qq .lvl\\ one ta <Tab> went to [$got]"; tail -c 800 "$tmp/pick.log" | cat -v >&2; }
  fi
  unset COMP_WORDS COMP_CWORD COMPREPLY _hopdir_line _hopdir_list _hopdir_list_at
  unset -f complete_c run_line refuse_completion
  cd "$root" || exit 1
fi

# zsh's completion, typed at in an interactive zsh on a terminal that
# term.py drives: Tab, fzf's pick (or the only path), the terminal's status
# answer that sets the line, Enter, and where the line went. Each step waits
# for what the shell draws in answer to the one before, never for the echo
# of a typed line: zle may draw a long line in pieces. (-d and ZDOTDIR: the
# test's own start-up file, not the machine's nor the user's.)
if [ -n "${ZSH_VERSION-}" ] && [ -n "$termpy" ]; then
  mkdir "$tmp/fzf" "$tmp/zdot" || exit 1
  ln -s "$(command -v hopdir)" "$(command -v fzf)" "$tmp/fzf/" || exit 1
  printf '%s\n' 'PS1="P> "' 'autoload -Uz compinit' 'compinit -u -d "$T_TMP/zcd"' \
    '. "$T_FN"' 'cd "$T_DIR" || exit 1' 'PATH=$T_PATH' >"$tmp/zdot/.zshrc"
  # zsh_tab DIR LINE [fzf]: types LINE and Tab in DIR, picks the second
  # path in fzf when told to, and presses Enter once the line shows the
  # path (every path here has "pick" in it; fzf's own screen is gone by
  # then); where the line went in got.
  zsh_tab() {
    want="expect P> 
send $2\\t"
    [ -z "${3-}" ] || want="$want
expect c>
expect 2/2
send \\x1b[A\\r
expect \\x1b\\[\\?1049l"
    rm -f "$tmp/at"
    T_TMP=$tmp T_FN=$fnfile T_DIR=$1 T_PATH=$tmp/${3:-nofzf} T_AT=$tmp/at ZDOTDIR=$tmp/zdot \
      python3 "$termpy" "$want
expect pick
send \\r
expect \\n[\\s\\S]*P> 
send { pwd -P; echo x; } >\"\$T_AT\"; exit\\r" zsh -d -i >"$tmp/pick.log" 2>&1
    went || tr -d '\033' <"$tmp/pick.log" | tail -c 600 >&2
  }
  # Without fzf the first Tab after a fragment shows the list.
  T_TMP=$tmp T_FN=$fnfile T_DIR=$tmp/pick/1 T_PATH=$tmp/nofzf ZDOTDIR=$tmp/zdot \
    python3 "$termpy" 'expect P> 
send c .z \t
expect (?s)(first.*_z|_z.*first)
send \x15exit 0\r' zsh -d -i >"$tmp/pick.log" 2>&1 ||
    { fail "zsh: c .z <Tab> without fzf showed no list"; tail -c 800 "$tmp/pick.log" | cat -v >&2; }
  grep -q 'compinit has not run' "$tmp/pick.log" && fail "zsh: compinit ran, yet the code says it has not"
  # Without compinit: no completion, and the code says so on the terminal.
  mkdir "$tmp/zdot-bare" || exit 1
  printf '%s\n' 'PS1="P> "' '. "$T_FN"' >"$tmp/zdot-bare/.zshrc"
  T_FN=$fnfile ZDOTDIR=$tmp/zdot-bare python3 "$termpy" 'expect hopdir: no completion for c: compinit has not run
expect P> 
send exit 0\r' zsh -d -i >"$tmp/pick.log" 2>&1 ||
    { fail "zsh without compinit: no word of it"; tail -c 800 "$tmp/pick.log" | cat -v >&2; }
  i=0
  for name; do
    i=$((i + 1))
    zsh_tab "$tmp/pick/$i" 'c .z ' fzf
    [ "$got" = "$tmp/pick/$i/_z$name" ] || fail "zsh: c .z <Tab> in fzf went to [$got]"
    zsh_tab "$tmp/pick/$i" 'c .z' fzf
    [ "$got" = "$tmp/pick/$i/_z$name" ] || fail "zsh: c .z<Tab> in fzf went to [$got]"
    zsh_tab "$tmp/pick/$i" 'c ._z '
    [ "$got" = "$tmp/pick/$i/_z$name" ] || fail "zsh: c ._z <Tab> went to [$got]"
  done
fi

[ -n "$(find "$tmp" -name 'canary*')" ] && fail "a name ran as a command"
[ "$CDPATH" = "$tmp/decoy" ] || fail "CDPATH changed to [$CDPATH]"

# A caller's set -e must not cut the function short.
saved=$PATH
PATH=$T_STUB:$PATH
STUB_OUT='' STUB_RC=3
export STUB_OUT STUB_RC
(set -e; c x) 2>"$tmp/err"
rc=$?
[ "$rc" -eq 3 ] && ! [ -s "$tmp/err" ] || fail "c x under set -e: exit code $rc"
PATH=$saved
unset STUB_OUT STUB_RC

vars >"$tmp/vars-after"
diff "$tmp/vars-before" "$tmp/vars-after" >&2 || fail "variables came or went"
[ "$-$(set -o)" = "$opts" ] || fail "options changed"

[ "$fails" -eq 0 ]
