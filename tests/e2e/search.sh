#!/usr/bin/env bash
# Searches that start at the current folder ("." first fragment), on a real
# temporary tree: ranking, ties, backtracking, what is and is not a
# candidate, deep starts and paths longer than PATH_MAX.
source "$(dirname "$0")/lib.sh"

cd "$work" || exit 1
top=$(pwd -P)

# Ranking: "ab" sits at 1 in ab, 2 in xab and zab, 3 in yyab. Only some have
# the second level's name, so the order of trial shows through backtracking.
mkdir -p rank/ab rank/xab/k rank/zab/k rank/yyab/k rank/yyab/m rank/cd/m
# Ties keep listing order: created out of alphabetical order, so neither an
# alphabetical nor a creation-order sort agrees with every file system.
mkdir -p tie/bxa tie/axa tie/cxa
tie_first=$(first_listed tie bxa axa cxa)
# Backtracking over two levels.
mkdir -p bt/ka/kb/nothing bt/kaa/zz bt/xka/abc/cat
# Names keep their blanks and their letter case.
mkdir -p "names/my docs/old letters" names/MyDocs/Letters
# Only folders, and links to folders, whose name has no leading "." can be
# candidates; write bits do not matter. zzzdocs ranks last of all.
mkdir -p never/zzzdocs never/.docs2 never/nowrite-docs elsewhere/target
touch never/docs1 elsewhere/file
chmod a-w never/nowrite-docs
ln -s ../elsewhere/file never/docs4
ln -s ../elsewhere/target never/pointer
ln -s ../elsewhere/missing never/docs5
# An empty fragment takes the first admitted folder in listing order.
mkdir -p dot/one dot/two dot/three dot/.hidden dot/ro
touch dot/afile
chmod a-w dot/ro
dot_first=$(first_listed dot one two three ro)

# name code stdout stderr start-folder fragments...
while IFS='|' read -r name code want dir args; do
  read -r -a argv <<<"$args"
  if [ "$code" = 0 ]; then want="cd $top/$want"; err=""; else err=$want; want=""; fi
  check_in "$dir" "$name" "$code" "$want" "$err" "$bin" "${argv[@]}"
done <<EOF_CASES
position beats listing order|0|rank/ab|rank|.ab
tie at position 2 goes to the first listed|0|tie/$tie_first|tie|.x
backtracks past ab to the first of the tied xab and zab|0|rank/$(first_listed rank xab zab)/k|rank|.ab k
backtracks past every better rank|0|rank/yyab/m|rank|.ab m
backtracks over two levels|0|bt/xka/abc/cat|bt|.ka b c
never backs up above the start|1|$NOT_FOUND|bt/ka|.abc
capitals match, names print as listed|0|names/MyDocs/Letters|names|.DOC LeT
empty fragment takes the first listed folder|0|dot/$dot_first|dot|.
file, hidden and linked files lose to a weak match|0|never/zzzdocs|never|.docs
a file is never a candidate|1|$NOT_FOUND|never|.docs1
a hidden folder is never a candidate|1|$NOT_FOUND|never|..docs2
a folder without write bits is a candidate|0|never/nowrite-docs|never|.nowr
a link to a file is never a candidate|1|$NOT_FOUND|never|.docs4
a dangling link is never a candidate|1|$NOT_FOUND|never|.docs5
a link to a folder counts under its own name|0|never/pointer|never|.point
a fragment longer than every name|1|$NOT_FOUND|rank|.abcdefghijklmnop
separator in a fragment|1|$SEPARATOR|rank|.ab k/m
EOF_CASES

# Blanks need quoting on the command line, so outside the table.
check_in names "blanks are written unchanged" 0 "cd $top/names/my docs/old letters" "" \
  "$bin" ".y d" "d l"

# Twenty levels deep, twenty fragments: no fixed table size.
start=deep
for i in $(seq -w 1 20); do start=$start/d$i; done
mkdir -p "$start"
frags=() sub=""
for i in $(seq -w 1 20); do
  sub=$sub/e$i
  frags+=("e$i")
  mkdir -p "$start$sub-dead"  # a dead end beside each level of the way
done
mkdir -p "$start$sub"
frags[0]=.e01
check_in "$start" "twenty levels deep with twenty fragments" 0 "cd $top/$start$sub" "" \
  "$bin" "${frags[@]}"

# A path longer than PATH_MAX, built with relative steps: the search goes
# down it piece by piece and prints the whole path. check_long NAME FRAGMENTS...
check_long() {
  local name=$1
  shift
  check "$name" 0 "cd $long_want" "" "$bin" "$@"
}
mkdir long && cd long || exit 1
pad=$(printf 'x%.0s' $(seq 240))
long_path=$top/long long_frags=()
for i in $(seq -w 1 20); do
  mkdir "L$i$pad" && cd "L$i$pad" || exit 1
  long_path=$long_path/L$i$pad
  long_frags+=("l$i")
done
mkdir Tail
cd "$top/long" || exit 1
long_frags[0]=.l01
long_want=$long_path/Tail
check_long "search runs beyond PATH_MAX" "${long_frags[@]}" tai
for i in $(seq -w 1 20); do cd "L$i$pad" || exit 1; done
check_long "start beyond PATH_MAX" .tai
cd "$work" || exit 1

# Names of every length a folder can hold, listed a buffer at a time: each
# name's length is read from its record, padded differently at each length;
# and many short names, more to a buffer than one batch of entries holds.
mkdir lengths && cd lengths || exit 1
for n in $(seq 1 255); do mkdir "$(printf 'n%*s' "$((n - 1))" '' | tr ' ' x)"; done
seq -f 'n%04g' 1 3000 | xargs mkdir
want=$(find . -mindepth 1 -maxdepth 1 -type d | sed "s|^\.|$top/lengths|" | sort)
got=$("$bin" -l .n 2>&1 | sort)
if [ "$got" = "$want" ]; then
  echo "ok: names of every length, and many, listed whole"
else
  echo "FAIL: names of every length, and many, listed whole: $(diff <(echo "$want") <(echo "$got") | head -5)"
  failures=$((failures + 1))
fi
cd "$work" || exit 1

# Out of memory: a message and exit code 1, not a crash. Address space is
# capped well below what 20,000 long matching names need; a sanitizer build
# needs far more than that for itself, so only a static binary is tried.
if readelf -l "$bin" 2>/dev/null | grep -q INTERP || ! command -v readelf >/dev/null; then
  echo "note: out-of-memory case needs the static binary, skipped"
else
  mkdir oom && (cd oom && seq -f "a${pad}%g" 1 20000 | xargs mkdir)
  check_in oom "out of memory" 1 "" "hopdir: allocate memory: out of memory" \
    bash -c 'ulimit -v 4000 && exec "$@"' sh "$bin" .a zz
fi

finish
