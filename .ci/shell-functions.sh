#!/usr/bin/env bash
# CI for the c shell functions, the man page and the Debian package: lints
# them, runs the functions' tests in every shell, builds the .deb, checks
# what it installs where and runs lintian on it.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

# The shells the tests run in, as shell/shells.txt names the packages that
# bring them: Debian's, and npm's where Debian has none.
src=$PWD
# shellcheck source=tests/shell/manifest.sh
source tests/shell/manifest.sh
read -r -a debian <<<"$(every debian)"
read -r -a npm <<<"$(every npm)"
read -r -a npm_paths <<<"$(every 'npm path')"
# Only what is missing: never upgrade the machine's own shells. fzf and
# python3 (which types at ci on a pseudo-terminal) are for the ci cases.
apt-get install -y --no-upgrade "${debian[@]}" fzf python3 shellcheck groff-base mandoc lintian
if [ "${#npm[@]}" -gt 0 ]; then
  # Into the build folder, at the versions shell/shells.txt names; each
  # program's folder first in PATH ({platform}: node's, as linux-x64).
  command -v npm >/dev/null || apt-get install -y --no-upgrade npm
  npm install --cache "$PWD/build-shell/npm-cache" --no-save --no-audit --no-fund --prefix build-shell/npm \
    "${npm[@]}"
  platform=$(node -p 'process.platform + "-" + process.arch')
  for path in "${npm_paths[@]}"; do
    PATH="$PWD/build-shell/npm/node_modules/${path//'{platform}'/$platform}:$PATH"
  done
  export PATH
fi
for shell in $(every tests); do
  command -v "$shell" >/dev/null || { echo "no $shell after its install"; exit 1; }
done

echo "== shellcheck"
# Each shell's code as shell/shells.txt says: a linter for the shells it
# serves, every check on, or the shell's own syntax check. The installed
# hopdir.sh, the core and the lines that load the completion, is checked
# once built, below.
for name in "${m_names[@]}"; do
  while IFS= read -r check; do
    [ -z "$check" ] || { printf '+ %s\n' "$check" && eval "$check"; }
  done <<<"$(field "$name" checks)"
done
shellcheck -s sh tests/shell/cases.sh tests/shell/tree.sh tests/shell/stub/hopdir
shellcheck -x tests/shell/run.sh tests/shell/settings.sh tests/shell/init.sh tests/shell/install.sh \
  tests/shell/keys.sh tests/shell/quote.sh

echo "== man page lint"
# groff reports warnings but still exits 0.
log=$(groff -man -ww -z man/hopdir.1 2>&1)
if [ -n "$log" ]; then
  printf '%s\n' "$log"
  exit 1
fi
mandoc -Tlint -W warning man/hopdir.1

echo "== the functions in each shell"
# Configured for /usr, where the package installs: its texts name that.
cmake -S . -B build-shell -DHOPDIR_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-shell -j"$(nproc)"
for dialect in sh dash bash ksh; do
  shellcheck --enable=all -s "$dialect" build-shell/shell/hopdir.sh
done
# The home folder as the tests must leave it: every entry, its type, size,
# change time and mode.
home_listing() {
  find "$HOME" -printf '%P %y %s %T@ %C@ %m\n' 2>&1 | LC_ALL=C sort
}
home_before=$(home_listing)
# Every shell is installed now: a skipped test here is a failure.
ctest --test-dir build-shell -L shell -j"$(nproc)" --output-on-failure | tee build-shell/shell-tests.log
if grep -q -E 'Skipped|Not Run' build-shell/shell-tests.log; then
  echo "a shell test was skipped"
  exit 1
fi
if [ "$(home_listing)" != "$home_before" ]; then
  echo "the shell tests changed the home folder $HOME:"
  diff <(printf '%s\n' "$home_before") <(home_listing) || true
  exit 1
fi

echo "== Debian package"
rm -f build-shell/*.deb
(cd build-shell && cpack -G DEB)
deb=$(ls build-shell/hopdir_*.deb)
dpkg-deb --info "$deb"
[ "$(dpkg-deb --field "$deb" Package)" = hopdir ]
[ "$(dpkg-deb --field "$deb" Section)" = utils ]

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root/pkg"
# Exactly these files, where docs/install.md says: the shells' those that
# shell/shells.txt installs.
src=$PWD
# shellcheck source=tests/shell/manifest.sh
source tests/shell/manifest.sh
shared=()
package_files() {
  local entry
  for entry in $5; do
    case $entry in bin:*) ;; *) shared+=("usr/share/hopdir/${entry%%=*}") ;; esac
  done
}
each_shell package_files
expected=$(printf '%s\n' usr/bin/hopdir usr/share/doc/hopdir/changelog.gz \
  usr/share/doc/hopdir/copyright "${shared[@]}" usr/share/lintian/overrides/hopdir \
  usr/share/man/man1/hopdir.1.gz | LC_ALL=C sort -u)
found=$(cd "$root/pkg" && find . -type f -printf '%P\n' | LC_ALL=C sort)
if [ "$found" != "$expected" ]; then
  printf 'package files:\n%s\nexpected:\n%s\n' "$found" "$expected"
  exit 1
fi
[ -x "$root/pkg/usr/bin/hopdir" ]

# The unpacked binary and function, as a new user would set them up, in a
# home of their own: fish writes its first-start files there.
mkdir -p "$root/tree/abcdef/ghijklm" "$root/home"
saved_home=$HOME
export HOME=$root/home
got=$(cd "$root/tree" && PATH="$root/pkg/usr/bin:$PATH" bash -c \
  '. "$1"; c .ab gh && pwd -P' sh "$root/pkg/usr/share/hopdir/hopdir.sh")
[ "$got" = "$(cd "$root/tree/abcdef/ghijklm" && pwd -P)" ]
# shellcheck disable=SC2016
got=$(cd "$root/tree" && PATH="$root/pkg/usr/bin:$PATH" bash -c \
  'eval "$(hopdir --init bash)"; c .ab gh && pwd -P')
[ "$got" = "$(cd "$root/tree/abcdef/ghijklm" && pwd -P)" ]
# shellcheck disable=SC2016
got=$(cd "$root/tree" && PATH="$root/pkg/usr/bin:$PATH" fish -c \
  'source $argv[1]; c .ab gh; and pwd -P' "$root/pkg/usr/share/hopdir/hopdir.fish")
[ "$got" = "$(cd "$root/tree/abcdef/ghijklm" && pwd -P)" ]
# shellcheck disable=SC2016
got=$(cd "$root/tree" && PATH="$root/pkg/usr/bin:$PATH" fish -c \
  'hopdir --init fish | source; c .ab gh; and pwd -P')
[ "$got" = "$(cd "$root/tree/abcdef/ghijklm" && pwd -P)" ]
HOME=$saved_home
mandoc -Tlint -W warning "$root/pkg/usr/share/man/man1/hopdir.1.gz"

echo "== lintian"
# No error and no warning; the static binary's override says why. (As root
# lintian says that it should not run as root, on standard error.) With
# --show-overrides an overridden error would fail the run, so none here.
# Its temporary files, which it leaves, go with the rest of this step's.
TMPDIR=$root lintian --fail-on error,warning "$deb"

# Nor did anything since the tests change the home folder.
if [ "$(home_listing)" != "$home_before" ]; then
  echo "the home folder $HOME changed"
  exit 1
fi
echo "shell functions, man page and package: all checks passed"
