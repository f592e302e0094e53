#!/usr/bin/env bash
# Peak memory, every mapped page counted (massif with --pages-as-heap): it
# follows the names on the current route, not the depth squared nor the
# length of the parent's path.
source "$(dirname "$0")/lib.sh"

command -v valgrind >/dev/null || skip "valgrind is not installed"
grep -q __asan_init "$bin" && skip "valgrind cannot run an AddressSanitizer build"

cd "$work" || exit 1
top=$(pwd -P)

# peak DIR NAME ARGS...: runs hopdir under massif from DIR and sets peak to
# its largest mapped size in bytes, rc to its exit code, and out to what it
# printed.
peak() {
  local dir=$1 name=$2
  shift 2
  (cd "$dir" && valgrind -q --tool=massif --pages-as-heap=yes \
    --massif-out-file="$work/$name.massif" "$bin" "$@" </dev/null >"$work/out" 2>"$work/err")
  rc=$? out=$(cat "$work/out")
  peak=$(sed -n 's/^mem_heap_B=//p' "$work/$name.massif" | sort -n | tail -n 1)
  peak=${peak:-0}
}
mib() { awk -v b="$1" 'BEGIN { printf "%.2f MiB", b / 1048576 }'; }

# A one-level search sets the floor: what the binary itself maps.
mkdir -p small/ab
peak small floor .ab
floor=$peak
# The floor is mostly the binary's own pages, which grow with its code; a
# dynamic one maps its libraries as well. Either is held to a margin above
# its floor, so that the limit measures the walk and not the code's size.
limit=$((floor + (11 << 18)))
if readelf -l "$bin" 2>/dev/null | grep -q INTERP; then
  limit=$((floor + (3 << 20)))
  echo "note: dynamic binary, limit is its floor $(mib "$floor") plus 3 MiB"
fi

# A chain of 5,000 folders named ab, made in pieces below PATH_MAX.
mkdir chain && cd chain || exit 1
piece=$(printf 'ab/%.0s' $(seq 1000))
for _ in 1 2 3 4 5; do mkdir -p "$piece" && cd "$piece" || exit 1; done
cd "$top" || exit 1
frags=(.ab) want=$top/chain/ab
for _ in $(seq 4999); do frags+=(ab) want=$want/ab; done
peak chain chain "${frags[@]}"
if [ "$rc" != 0 ] || [ "$out" != "cd $want" ]; then
  echo "FAIL: 5,000 levels: exit code $rc, printed ${#out} bytes, want ${#want}+3: $(head -c 300 "$work/err")"
  failures=$((failures + 1))
elif [ "$peak" -ge "$limit" ]; then
  echo "FAIL: 5,000 levels: peak $(mib "$peak"), want below $(mib "$limit")"
  failures=$((failures + 1))
else
  echo "ok: 5,000 levels: peak $(mib "$peak")"
fi

# 20,000 matching folders, listed under a short parent path and under one of
# about 3.8 KB: the long one may cost its own length, not once a candidate.
long=$top/short
mkdir short
pad=$(printf 'p%.0s' $(seq 250))
while [ ${#long} -lt 3600 ]; do long=$long/$pad; done
mkdir -p "$long"
(cd short && seq -f 'a%05g' 1 20000 | xargs mkdir && cd "$long" && seq -f 'a%05g' 1 20000 | xargs mkdir)
peak short short .a zz
short=$peak short_rc=$rc
peak "$long" long .a zz
long_peak=$peak long_rc=$rc
if [ "$short_rc" != 1 ] || [ "$long_rc" != 1 ]; then
  echo "FAIL: 20,000 folders: exit codes $short_rc and $long_rc, want 1 (not found)"
  failures=$((failures + 1))
elif [ $((long_peak * 2)) -gt $((short * 3)) ]; then
  echo "FAIL: 20,000 folders: peak $(mib "$long_peak") under a ${#long}-byte path, $(mib "$short") under a short one, want at most 1.5 times"
  failures=$((failures + 1))
else
  echo "ok: 20,000 folders: peak $(mib "$long_peak") under a ${#long}-byte path, $(mib "$short") under a short one"
fi

finish
