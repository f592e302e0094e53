#!/usr/bin/env bash
# Links that lead back into their own folder: a search through them ends in
# time linear in the fragments (timeout only guards against a hang), and no
# printed path holds more links than the kernel follows in one path (40).
source "$(dirname "$0")/lib.sh"

cd "$work" || exit 1
top=$(pwd -P)

# loop DIR LINK...: DIR holds each LINK pointing to DIR itself.
loop() {
  local dir=$1 link
  shift
  mkdir "$dir" || exit 1
  for link in "$@"; do ln -s . "$dir/$link"; done
}
loop two a1 a2
loop three a1 a2 a3
loop found a1 a2 && mkdir found/zz
loop x11 X11
# Routes of different link counts meet in one folder: ab -> "." ranks first,
# the real xa leads back through ya -> "..", and the last level is the link
# zz. 40 fragments "a" then "zz" fail on ab alone (41 links) but pass with xa
# and ya in place of two ab (40 links): a failure remembered for the folder
# without the count of links so far would hide it.
loop mixed ab && mkdir -p mixed/xa target && ln -s .. mixed/xa/ya && ln -s "$top/target" mixed/zz

# frags FIRST N MORE LAST: FIRST, then N times MORE, then LAST (if given).
frags() {
  argv=("$1")
  for ((i = 0; i < $2; i++)); do argv+=("$3"); done
  [ -n "${4-}" ] && argv+=("$4")
}
# repeat N TEXT: TEXT N times, without separators.
repeat() { for ((i = 0; i < $1; i++)); do printf '%s' "$2"; done; }

# Every level has two or three candidates that all lead back here, so a
# search that tries each route again would not end before the universe does.
# name | folder | extra "a" fragments | exit code | path below the folder
a1=$(first_listed found a1 a2)
while IFS='|' read -r name dir n code want; do
  frags .a "$n" a zz
  if [ "$code" = 0 ]; then want="cd $top/$dir/$want" err=""; else want="" err=$NOT_FOUND; fi
  check_in "$dir" "$name" "$code" "$want" "$err" timeout 60 "$bin" "${argv[@]}"
done <<EOF_CASES
two links to ".", 40 fragments then a miss|two|40|1|
three links to ".", 40 fragments then a miss|three|40|1|
two links to ".", 38 fragments then a hit|found|38|0|$(repeat 39 "$a1/")zz
routes meet with 39 and 40 links, 39 fragments then a hit|mixed|38|0|$(repeat 39 ab/)zz
routes meet with 39 and 40 links, 40 fragments then a hit|mixed|39|0|$(repeat 38 ab/)xa/ya/zz
EOF_CASES

# X11 -> "." taken N+1 times: 40 links are one path the kernel resolves,
# 41 are not. Whatever is printed must be a path that cd accepts.
for n in 39 40 41; do
  frags .X1 "$n" x1
  (cd x11 && setsid -w "$bin" "${argv[@]}" </dev/null >"$work/out" 2>"$work/err")
  rc=$? got=$(cat "$work/out")
  name="X11 -> . taken $((n + 1)) times"
  if [ "$n" = 39 ]; then
    verify "$name: found" 0 "$rc" "$work/out" "cd $top/x11/$(repeat 39 X11/)X11"
  elif [ "$rc" = 0 ] && ! (cd "${got#cd }" 2>"$work/cd"); then
    echo "FAIL: $name: printed [$got], which cd refuses: $(cat "$work/cd")"
    failures=$((failures + 1))
  else
    verify "$name: not found" 1 "$rc" "$work/out" "" "$work/err" "$NOT_FOUND"
  fi
done

finish
