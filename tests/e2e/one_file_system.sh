#!/usr/bin/env bash
# --one-file-system and HOPDIR_ONE_FILE_SYSTEM on a real tree with tmpfs
# mounted inside it, each run in a private mount namespace of its own: no
# folder on another file system than the start's is entered, while a mount
# point may still be the result.
source "$(dirname "$0")/lib.sh"

cd "$work" || exit 1
top=$(pwd -P)

# As root, or else as root of a user namespace of its own.
if unshare --mount --propagation private true 2>/dev/null; then
  ns=(unshare --mount --propagation private)
elif unshare --map-root-user --mount --propagation private true 2>/dev/null; then
  ns=(unshare --map-root-user --mount --propagation private)
else
  skip "unshare --mount is not permitted here"
fi
"${ns[@]}" mount -t tmpfs hopdir-test "$work" 2>/dev/null || skip "tmpfs cannot be mounted here"

# mab (a tmpfs) ranks before xmab (not one); a2 is a tmpfs among plain a1, a3.
mkdir -p t/mab t/xmab/sub/deep t/a1/keep/z t/a2 t/a3/keep/z
a_first=$(first_listed t a1 a3)
a_second=a3
[ "$a_first" = a3 ] && a_second=a1
# Mounts, fills the mounts, goes to the folder $2 below $1 and runs the rest.
# shellcheck disable=SC2016 # expanded by the sh that runs it
setup='mount -t tmpfs hopdir-test "$1/t/mab" && mount -t tmpfs hopdir-test "$1/t/a2" &&
  mkdir -p "$1/t/mab/sub/deep" "$1/t/mab/inner/deep" "$1/t/a2/keep/z" &&
  cd "$1/$2" && shift 2 && exec "$@"'

# name | code | stdout, or stderr when code is 1 | run from | environment | arguments
while IFS='|' read -r name code want dir envs args; do
  read -r -a argv <<<"$args"
  envv=()
  [ "$envs" = - ] || read -r -a envv <<<"$envs"
  if [ "$code" = 0 ]; then err=""; else err=$want; want=""; fi
  check "$name" "$code" "$want" "$err" "${ns[@]}" sh -c "$setup" sh "$top" "$dir" \
    env "${envv[@]}" "$bin" "${argv[@]}"
done <<EOF_CASES
without it, into the mount|0|cd $top/t/mab/sub/deep|t|-|.mab sub deep
the mount is not entered|0|cd $top/t/xmab/sub/deep|t|-|--one-file-system .mab sub deep
from the environment|0|cd $top/t/xmab/sub/deep|t|HOPDIR_ONE_FILE_SYSTEM=1|.mab sub deep
off in the environment|0|cd $top/t/mab/sub/deep|t|HOPDIR_ONE_FILE_SYSTEM=0|.mab sub deep
a mount point may be the result|0|cd $top/t/mab|t|-|--one-file-system .mab
the start's file system counts, not the root's|0|cd $top/t/mab/sub/deep|t/mab|-|--one-file-system .sub deep
the same with --from|0|cd $top/t/mab/inner/deep|.|-|--one-file-system -C t/mab inn deep
the blame stays on this file system|1|$NOT_FOUND Nothing in $top/t/xmab matches "inner".|t|-|--one-file-system .mab inner
no guess that could not be entered|1|$NOT_FOUND Nothing in $top/t matches "mba".|t|-|--one-file-system .mba sub
a guess without it|1|$NOT_FOUND Nothing in $top/t matches "mba". Did you mean "mab"?|t|-|.mba sub
a guess at the last level|1|$NOT_FOUND Nothing in $top/t matches "mba". Did you mean "mab"?|t|-|--one-file-system .mba
in the workers' subtrees|0|cd $top/t/$a_first/keep/z|t|HOPDIR_PARALLEL_AFTER=0 HOPDIR_THREADS=4|--one-file-system .a e z
EOF_CASES

check "--list, a mount point as the result" 0 "$top/t/mab
$top/t/xmab
" "" "${ns[@]}" sh -c "$setup" sh "$top" t "$bin" --one-file-system --list .mab
check "--list in the workers' subtrees" 0 "$top/t/$a_first/keep/z
$top/t/$a_second/keep/z
" "" "${ns[@]}" sh -c "$setup" sh "$top" t env HOPDIR_PARALLEL_AFTER=0 HOPDIR_THREADS=4 \
  "$bin" --one-file-system --list .a e z

finish
