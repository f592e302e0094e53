# Helpers shared by the end-to-end scripts, which run the real binary on real
# trees. Source it with the binary's path as $1 and, for the scripts that
# use it, the path of e2e_helper (built from helper.cpp) as $2.
set -u

bin=$(realpath "$1")
helper=$(realpath "${2:-/nonexistent}" 2>/dev/null)
work=$(mktemp -d)
chmod 755 "$work"
failures=0

cleanup() {
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# skip REASON and skip_cases REASON
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

# verify NAME CODE RC [FILE WANT]...: compares the exit code RC with CODE
# and the bytes of each FILE with its WANT.
verify() {
  local name=$1 code=$2 rc=$3 bad=""
  shift 3
  [ "$rc" = "$code" ] || bad="; exit code $rc, want $code"
  while [ $# -ge 2 ]; do
    printf '%s' "$2" >"$work/want"
    # The not-found message goes on to say where it looked; the unit tests
    # check those words, these only that it is the not-found message.
    if [ "$2" = "$NOT_FOUND" ] &&
      [ "$(head -c $((${#NOT_FOUND} + 12)) "$1")" = "$NOT_FOUND Nothing in " ]; then
      printf '%s' "$NOT_FOUND" >"$work/got"
    else
      cp "$1" "$work/got"
    fi
    cmp -s "$work/want" "$work/got" || bad="$bad; $(basename "$1") [$(cat -A "$1")], want [$(cat -A "$work/want")]"
    shift 2
  done
  if [ -n "$bad" ]; then
    echo "FAIL: $name: ${bad#; }"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

# check NAME CODE WANT_OUT WANT_ERR COMMAND...: runs COMMAND in a session of
# its own, so that without a controlling terminal every message lands on
# standard error, and verifies the outcome.
check() {
  local name=$1 code=$2 want_out=$3 want_err=$4 rc
  shift 4
  setsid -w "$@" </dev/null >"$work/out" 2>"$work/err"
  rc=$?
  verify "$name" "$code" "$rc" "$work/out" "$want_out" "$work/err" "$want_err"
}

# first_listed DIR NAME...: the first of the NAMEs in DIR's listing order.
first_listed() {
  local dir=$1 entry want
  shift
  while IFS= read -r entry; do
    for want in "$@"; do
      if [ "$entry" = "$want" ]; then
        printf '%s' "$entry"
        return
      fi
    done
  done < <(ls -f "$dir")
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
  fi
  exit 0
}

NOT_FOUND="Sorry, similar names not found."
SEPARATOR="Use blank instead of backslash or slash!"
USAGE="hopdir: changing to /abcdef/ghijklm enter:  c ab gh  or  c a jkl"

# check_in DIR NAME CODE WANT_OUT WANT_ERR COMMAND...: check, run from DIR.
check_in() {
  local dir=$1
  shift
  cd -- "$dir" || { echo "FAIL: cannot enter $dir"; failures=$((failures + 1)); return; }
  check "$@"
  cd -- "$work" || exit 1
}
