# shellcheck shell=bash
# How a test says that it cannot do here what it exists for. ctest counts
# exit code 77 as a skip, but shows a skipped test's output only with -V, so
# the reason also goes to the terminal when there is one. Under CI, which
# installs everything the tests need, a skip is a failure.

# skip_cases REASON: some of the test's cases cannot run here; the rest go
# on. Returns 1 under CI.
skip_cases() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: cannot run here, and CI must: $1"
    return 1
  fi
  echo "SKIP: $1"
  { printf '%s skipped: %s\n' "${0#"${0%/*/*}/"}" "$1" >/dev/tty; } 2>/dev/null || true
}

# skip REASON: the whole test cannot run here.
skip() {
  skip_cases "$1" || exit 1
  exit 77
}
