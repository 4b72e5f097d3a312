#!/usr/bin/env bash
# Runs Debian's own tests of the installed package (debian/tests, by autopkgtest with its null
# runner, on this machine) against the .deb that check_debian_package.sh built from the source
# package, then purges the package again. Needs root, and changes this machine's installed
# packages: CI runs it on a machine of its own.
# Usage: cmake/check_autopkgtest.sh [folder of check_debian_package.sh]   (default: build/debian)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(git -C "$here" rev-parse --show-toplevel)
out=$(realpath "${1:-$root/build/debian}")
fail() { echo "check_autopkgtest: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || fail "needs root (the null runner installs the package here)"
debs=("$out"/binconv_*_"$(dpkg --print-architecture)".deb)
[[ -f ${debs[0]} && -d $out/binconv/debian/tests ]] ||
    fail "no built package and source tree in $out: run cmake/check_debian_package.sh first"
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q binconv >/dev/null 2>&1 || true' EXIT
status=0
autopkgtest --output-dir "$out/autopkgtest" "${debs[0]}" "$out/binconv/" -- null \
    >"$out/autopkgtest.log" 2>&1 || status=$?
# Status 0: every test passed; anything else (8: no test ran) is a failure.
((status == 0)) || fail "autopkgtest exited with $status: $(tail -n 30 "$out/autopkgtest.log")"
summary=$(cat "$out/autopkgtest/summary")
[[ -n $summary ]] && ! grep -qv ' PASS$' <<<"$summary" || fail "not every test passed: $summary"
echo "check_autopkgtest: $(basename "${debs[0]}"): $(tr '\n' ';' <<<"$summary")"
