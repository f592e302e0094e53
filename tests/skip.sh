# shellcheck shell=bash
# skip REASON: this test cannot do here what it exists for. ctest
# counts exit code 77 as a skip, but shows a skipped test's output only with
# -V, so the reason also goes to the terminal when there is one. Under CI,
# which installs everything the tests need, a skip is a failure.
skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: cannot run here, and CI must: $1"
    exit 1
  fi
  echo "SKIP: $1"
  { printf '%s skipped: %s\n' "${0#"${0%/*/*}/"}" "$1" >/dev/tty; } 2>/dev/null || true
  exit 77
}
