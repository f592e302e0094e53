#!/usr/bin/env bash
# Searches from the root, inside a private mount namespace whose root is a
# temporary tree. The binary sits in a hidden folder, so it is never a
# candidate; it must be static, as nothing else is inside.
source "$(dirname "$0")/lib.sh"

[ "$(id -u)" = 0 ] || skip "needs root for a mount namespace"
command -v readelf >/dev/null || skip "readelf (binutils) is needed to tell a static binary"
readelf -l "$bin" | grep -q INTERP && skip "the binary is dynamically linked"
unshare --mount --root=/ true 2>/dev/null || skip "unshare --mount is not permitted here"

cd "$work" || exit 1
mkdir .bin && cp "$bin" .bin/hopdir
mkdir -p abcdef/ghijklm apps/bin ka/kb/nothing kaa/zz xka/abc/cat "my docs"
touch afile
first=$(first_listed . abcdef apps ka kaa xka "my docs")

# name code stdout-or-stderr working-folder fragments...
while IFS='|' read -r name code want wd args; do
  read -r -a argv <<<"$args"
  if [ "$code" = 0 ]; then err=""; else err=$want; want=""; fi
  check "root: $name" "$code" "$want" "$err" \
    unshare --mount --root="$work" --wd="$wd" /.bin/hopdir "${argv[@]}"
done <<EOF_CASES
one fragment per level|0|cd /abcdef/ghijklm|/|ab gh
starts at the root whatever is current|0|cd /abcdef/ghijklm|/apps/bin|ab gh
backtracks to a tied candidate|0|cd /abcdef/ghijklm|/|a jkl
backtracks over two levels|0|cd /xka/abc/cat|/|ka b c
"." at the root is the root|0|cd /abcdef|/|.ab
"." below the root|0|cd /abcdef/ghijklm|/abcdef|.gh
"." alone takes the first listed folder|0|cd /$first|/|.
the hidden folder is never a candidate|1|$NOT_FOUND|/|bin
nothing matches|1|$NOT_FOUND|/|ab zz
EOF_CASES

finish
