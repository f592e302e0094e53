#!/usr/bin/env bash
# As an unprivileged user: a folder that cannot be entered, or entered but not
# listed, yields nothing, and never a path through it.
source "$(dirname "$0")/lib.sh"

[ "$(id -u)" = 0 ] || skip "needs root to run as another user"
nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
"${nobody[@]}" true 2>/dev/null || skip "setpriv cannot switch to uid 65534 here"

cd "$work" || exit 1
top=$(pwd -P)
"${nobody[@]}" test -x "$top" || skip "uid 65534 cannot reach $top"
mkdir .bin && cp "$bin" .bin/hopdir && chmod 755 .bin/hopdir

# Every forbidden folder holds a bin, and so does the folder the process
# stays in when an enter fails, so a path through the forbidden one shows.
mkdir -p bin sec/bin peek/bin shut/bin sub/bin
chmod 700 sec    # neither listed nor entered
chmod 744 peek   # listed but not entered
chmod 711 shut   # entered but not listed
# At the last level only entering counts: proj ranks first, but whoever may
# not enter it must get xproj; a folder that may be entered but not listed
# still wins.
mkdir -p end/proj end/xproj open/proj open/xproj
chmod 700 end/proj
chmod 777 end/xproj open/xproj
chmod 711 open/proj

# name code stdout stderr fragments...
while IFS='|' read -r name code want args; do
  read -r -a argv <<<"$args"
  if [ "$code" = 0 ]; then want="cd $top/$want"; err=""; else err=$want; want=""; fi
  check "unprivileged: $name" "$code" "$want" "$err" "${nobody[@]}" .bin/hopdir "${argv[@]}"
done <<EOF_CASES
a folder it may not enter or list|1|$NOT_FOUND|.sec bin
a folder it may list but not enter|1|$NOT_FOUND|.peek bin
a folder it may enter but not list|1|$NOT_FOUND|.shut bin
backs up past a forbidden folder to an open one|0|sub/bin|.s bin
a last-level folder it may not enter loses to one it may|0|end/xproj|.end proj
a last-level folder it may enter but not list wins|0|open/proj|.open proj
EOF_CASES

finish
