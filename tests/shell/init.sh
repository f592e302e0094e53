#!/usr/bin/env bash
# hopdir --init in one shell, beside the cases that run on its code: what
# it prints is what the installed files hold, so what each defines is the
# same; with --cmd j it defines j (and ji) and no c (nor ci); an unknown
# shell fails with a message that names the shells.
# Run as: init.sh SHELL SHELL-FILES, with hopdir on PATH and HOME a folder
# of the test's own.
# The code in single quotes is for the shells under test to expand:
# shellcheck disable=SC2016
set -u
shell=$1
files=$2
fails=0
fail() {
  printf 'FAIL: %s: %s\n' "$shell" "$1" >&2
  fails=$((fails + 1))
}

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tree/abcdef/ghijklm" || exit 1
tree=$(cd "$tmp/tree" && pwd -P) || exit 1

# The installed files hold the code --init prints, byte for byte: hopdir.sh
# begins with the sh core, the only code of --init sh, and adds bash's or
# zsh's completion from the file beside it.
init_name=$shell
case $shell in
  bash | zsh) file=$files/hopdir-complete.$shell keys=$files/hopdir-keys.$shell ;;
  dash | ksh | mksh) file=/dev/null init_name=sh ;;
  fish) file=$files/hopdir.fish ;;
  tcsh) file=$files/hopdir.tcsh ;;
  elvish) file=$files/hopdir.elv ;;
  xonsh) file=$files/hopdir.xsh ;;
  nu) file=$files/hopdir.nu ;;
  *) fail "no such shell here" ;;
esac
case $init_name in
  bash | zsh | sh)
    n=$(hopdir --init sh | wc -c)
    cmp -s -n "$n" <(hopdir --init sh) "$files/hopdir.sh" ||
      fail "hopdir.sh does not begin with the code of hopdir --init sh"
    cmp -s <(hopdir --init "$init_name") <(hopdir --init sh; cat "$file" "${keys-/dev/null}") ||
      fail "hopdir --init $init_name is not the sh core, $file and ${keys-nothing}"
    ;;
  *) cmp -s <(hopdir --init "$init_name") "$file" || fail "hopdir --init $init_name is not $file" ;;
esac

# What a shell has defined once it has read the code: dumped by the shell
# itself, in the two ways the README gives, must be the same.
case $shell in
  bash)
    installed='. "$1"' started='eval "$(hopdir --init bash)"'
    dump='declare -f; complete -p'
    ;;
  zsh)
    # After compinit, so that the completion is registered too.
    installed='autoload -Uz compinit; compinit -u -D; . "$1"'
    started='autoload -Uz compinit; compinit -u -D; eval "$(hopdir --init zsh)"'
    dump='functions; print -rl -- ${(kv)_comps}'
    ;;
  ksh | mksh)
    installed='. "$1"' started='eval "$(hopdir --init sh)"'
    dump='typeset -f'
    ;;
  *) dump='' ;;
esac
if [ -n "$dump" ]; then
  a=$(cd "$tree" && "$shell" -c "$installed; $dump" sh "$files/hopdir.sh" 2>&1)
  b=$(cd "$tree" && "$shell" -c "$started; $dump" sh 2>&1)
  [ "$a" = "$b" ] || fail "hopdir --init defines other things than hopdir.sh: $(diff <(printf '%s\n' "$a") <(printf '%s\n' "$b") | head -20)"
  case $a in *'_hopdir_c '*) ;; *) fail "the dump shows no _hopdir_c: [${a:0:200}]" ;; esac
fi

# started ARGS CALLS...: runs, in the tree, the README's start-up line with
# hopdir --init SHELL ARGS, after an alias c of the user's where the shell
# has aliases, and then the calls; prints what they print.
started() {
  local args=$1
  shift
  case $shell in
    bash | zsh | dash | ksh | mksh)
      # bash expands aliases in a script only when told to.
      (cd "$tree" && "$shell" -c "[ -z \"\${BASH_VERSION-}\" ] || shopt -s expand_aliases
        alias c='echo the alias c ran;'
        eval \"\$(hopdir --init $init_name $args)\"
        $(printf '%s\n' "$@")" 2>&1)
      ;;
    fish)
      (cd "$tree" && fish -c "alias c 'echo the alias c ran'
        hopdir --init fish $args | source
        $(printf '%s\n' "$@")" 2>&1)
      ;;
    tcsh)
      # An alias is expanded only on a line after the one that defines it.
      printf '%s\n' "alias c 'echo the alias c ran'" "hopdir --init tcsh $args | source /dev/stdin" \
        "$@" >"$tmp/started.tcsh"
      (cd "$tree" && tcsh -f "$tmp/started.tcsh" 2>&1)
      ;;
    elvish)
      # The editor's add-var, which hands c to an interactive shell, has a
      # stand-in that notes the names it is given.
      (cd "$tree" && elvish -c "var c~ = {|@a| echo the old c ran }; var j~; var added = []
        eval (hopdir --init elvish $args | slurp) &ns=(ns [&edit:=(ns [&add-var~={|n v|
          set added = [\$@added \$n]; if (eq \$n j~) { set j~ = \$v } else { set c~ = \$v } }])])
        $(printf '%s\n' "$@")" 2>&1)
      ;;
    xonsh)
      (cd "$tree" && xonsh --no-rc -c "import os
aliases['c'] = 'echo the alias c ran'
execx(\$(hopdir --init xonsh $args))
$(printf '%s\n' "$@")" 2>&1)
      ;;
    nu)
      # The README's two lines: env.nu writes the file, config.nu reads it.
      nu --no-config-file -c "hopdir --init nu $args | save -f '$tmp/init.nu'" || return
      (cd "$tree" && nu --no-config-file -c "alias c = print 'the alias c ran'
        source '$tmp/init.nu'
        $(printf '%s\n' "$@")" 2>&1)
      ;;
    *) ;;
  esac
}

# The line lands where the installed files land, past an alias c.
want="$tree/abcdef/ghijklm"
case $shell in
  bash | zsh | dash | ksh | mksh | tcsh) got=$(started '' 'c .ab gh' 'pwd -P') ;;
  fish) got=$(started '' 'c .ab gh; and pwd -P') ;;
  elvish) got=$(started '' 'c .ab gh; e:pwd -P') ;;
  xonsh) got=$(started '' 'c .ab gh' 'print(os.getcwd())') ;;
  nu) got=$(started '' 'c .ab gh; print $env.PWD') ;;
  *) got='' ;;
esac
[ "$got" = "$want" ] || fail "the start-up line, then c .ab gh: [$got]"

# --cmd j: j and ji, and no c or ci; j lands.
case $shell in
  bash | zsh | dash | ksh | mksh)
    calls=('command -v j >/dev/null && command -v ji >/dev/null || echo "no j or ji"'
      '! command -v ci >/dev/null || echo "ci is there"'
      'j .ab gh && pwd -P')
    [ "$shell" = bash ] && calls+=('complete -p j >/dev/null || echo "no completion for j"'
      '! complete -p c >/dev/null 2>&1 || echo "a completion for c"')
    # c is the user's alias still.
    [ "$shell" = zsh ] && calls+=('[ "${aliases[c]-}" = "echo the alias c ran;" ] || echo "no alias c"'
      '[ -z "${functions[c]-}" ] || echo "c is there"')
    got=$(started '--cmd j' "${calls[@]}")
    ;;
  fish)
    calls=('functions -q j ji; or echo "no j or ji"'
      'not functions -q ci; or echo "ci is there"'
      'string match -q "*j*" (complete -c j); or echo "no completion for j"'
      'j .ab gh; and pwd -P')
    got=$(started '--cmd j' "${calls[@]}")
    ;;
  tcsh)
    got=$(started '--cmd j' 'if ( "`alias j`" == "" ) echo "no j"' 'j .ab gh' 'pwd -P')
    ;;
  elvish)
    calls=('if (not-eq $added [j~]) { echo "added "(to-string $added) }' 'j .ab gh; e:pwd -P')
    got=$(started '--cmd j' "${calls[@]}")
    ;;
  xonsh)
    calls=('if "j" not in aliases: print("no j")'
      'if aliases["c"] != ["echo", "the", "alias", "c", "ran"]: print("c is not the alias")'
      'j .ab gh' 'print(os.getcwd())')
    got=$(started '--cmd j' "${calls[@]}")
    ;;
  nu)
    calls=("if (scope commands | where name == j | is-empty) { print 'no j' }"
      'j .ab gh; print $env.PWD')
    got=$(started '--cmd j' "${calls[@]}")
    ;;
  *) got='' ;;
esac
[ "$got" = "$want" ] || fail "--cmd j: [$got]"

# An unknown shell: exit code 1, nothing on standard output, a message that
# names the shells there are.
out=$(hopdir --init csh 2>"$tmp/err")
rc=$?
err=$(cat "$tmp/err")
if [ "$rc" -ne 1 ] || [ -n "$out" ]; then
  fail "--init csh: exit code $rc, printed [$out]"
fi
case $err in
  *'"csh"'*bash*zsh*fish*tcsh*elvish*xonsh*nu*powershell*cmd*) ;;
  *) fail "--init csh said [$err]" ;;
esac
[ "$fails" -eq 0 ]
