#!/usr/bin/env bash
# Few free descriptors: a deep search still finds its path, whether the limit
# is low or the caller has left most descriptors open. Folders held open are
# closed and reopened as needed, so neither depth nor RLIMIT_NOFILE bounds it.
source "$(dirname "$0")/lib.sh"

cd "$work" || exit 1
top=$(pwd -P)

# chain N: a chain of N folders named d under chain-N, built in pieces of
# 100 levels so that no argument passes PATH_MAX; sets frags and want.
chain() {
  local n=$1 i piece
  mkdir "chain-$n" && cd "chain-$n" || exit 1
  frags=() want=$top/chain-$n
  for ((i = 0; i < n; i += 100)); do
    piece=$(printf 'd/%.0s' $(seq $((n - i < 100 ? n - i : 100))))
    mkdir -p "$piece" && cd "$piece" || exit 1
  done
  for ((i = 0; i < n; i++)); do frags+=(d) want=$want/d; done
  frags[0]=.d
  cd "$top" || exit 1
}

# name | levels | shell set-up run before hopdir
while IFS='|' read -r name levels setup; do
  chain "$levels"
  check_in "chain-$levels" "$name" 0 "cd $want" "" \
    bash -c "$setup"' && exec "$@"' sh "$bin" "${frags[@]}"
  rm -rf "chain-$levels"
done <<'EOF_CASES'
limit of 20, 17 levels|17|ulimit -n 20
limit of 20, 200 levels|200|ulimit -n 20
limit of 20, 2100 levels: the path passes PATH_MAX|2100|ulimit -n 20
limit of 1024 with 1000 inherited, 30 levels|30|ulimit -n 1024 && for i in $(seq 1000); do exec {fd}</dev/null; done
limit of 1024 with 1000 inherited, 200 levels|200|ulimit -n 1024 && for i in $(seq 1000); do exec {fd}</dev/null; done
EOF_CASES

# No descriptor to spare at all, or one where a folder and its child need
# two: a failure to report, never "not found". Only a static binary: the
# loader needs descriptors to map libraries, and the sanitizers' runtime
# needs a pipe to inspect memory.
chain 2
limits="3 4"
if readelf -l "$bin" 2>/dev/null | grep -q INTERP || ! command -v readelf >/dev/null; then
  echo "note: limits of 3 and 4 need the static binary, skipped"
  limits=""
fi
for limit in $limits; do
  (cd chain-2 && setsid -w bash -c "ulimit -n $limit"' && exec "$@"' sh "$bin" .d d \
    </dev/null >"$work/out" 2>"$work/err")
  rc=$? err=$(cat "$work/err")
  name="limit of $limit, 2 levels"
  if [ "$rc" = 0 ] && [ "$(cat "$work/out")" = "cd $want" ] && [ -z "$err" ]; then
    echo "ok: $name: found"
  elif [ "$rc" = 1 ] && [[ $err == "hopdir: "*": Too many open files" ]]; then
    echo "ok: $name: reported"
  else
    echo "FAIL: $name: exit code $rc, out [$(cat "$work/out")], err [$err], want the path or \"hopdir: ...: Too many open files\""
    failures=$((failures + 1))
  fi
done

finish
