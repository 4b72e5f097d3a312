#!/usr/bin/env bash
# Builds the Debian source package as a Debian developer would, in a clean clone of the committed
# source: its build dependencies installed from debian/control (mk-build-deps), then
# dpkg-buildpackage -us -uc -b with a verbose log. Checks that the package is linked against the
# system's libraries, that hardening-check says yes to every line and blhc finds nothing in the
# log, that lintian has nothing to say on the .changes at any level, and finally installs,
# converts, opens the manual page and purges it (check_deb_install.sh). Needs root, and changes
# this machine's installed packages: CI runs it on a machine of its own.
# Usage: cmake/check_debian_package.sh [folder for the built files]   (default: build/debian)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(git -C "$here" rev-parse --show-toplevel)
out=$(realpath -m "${1:-$root/build/debian}")
fail() { echo "check_debian_package: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || fail "needs root (it installs the build dependencies and the package)"

rm -rf "$out"
mkdir -p "$out"
git clone -q "$root" "$out/binconv"
git -C "$out/binconv" checkout -q --detach "$(git -C "$root" rev-parse HEAD)"
cd "$out"

# The build dependencies as a package of their own, removed again when done.
DEBIAN_FRONTEND=noninteractive mk-build-deps --install --remove \
    --tool 'apt-get -y -q --no-install-recommends' binconv/debian/control >build-deps.log 2>&1 ||
    fail "cannot install the build dependencies: $(tail -n 20 "$out/build-deps.log")"
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q binconv-build-deps >/dev/null 2>&1' EXIT

(cd binconv && DH_VERBOSE=1 dpkg-buildpackage -us -uc -b) >build.log 2>&1 ||
    fail "dpkg-buildpackage failed: $(tail -n 40 build.log)"
version=$(dpkg-parsechangelog -l binconv/debian/changelog -S Version)
arch=$(dpkg --print-architecture)
deb=$out/binconv_${version}_$arch.deb
changes=$out/binconv_${version}_$arch.changes
[[ -f $deb && -f $changes ]] || fail "dpkg-buildpackage made no $deb and $changes"
grep -q 'Test project' build.log || fail "the tests did not run during the build"

dpkg-deb -x "$deb" root
tool=root/usr/bin/binconv
needed=$(readelf -d "$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -q '^libc\.so' <<<"$needed" || fail "usr/bin/binconv is not linked against the system's C library"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package does not depend on libc6"

# Every line of hardening-check must say yes, but for three that cannot on Debian 12 whatever the
# flags, each allowed only in its exact words:
# - fortification: the tool is built with _FORTIFY_SOURCE (blhc checks every compile line), but
#   every call the C library could check has a size the compiler proves in bounds or cannot know,
#   so no checked variant is linked;
# - stack clash: its probes appear only in a function whose frame exceeds a page, and there is none;
# - control flow: the build adds -fcf-protection, but Debian 12's C library start files
#   (Scrt1.o, crti.o, crtn.o) carry no CET marking, so the linker marks no program.
report=$(hardening-check "$tool") || true
not_yes=$(sed -n '2,$p' <<<"$report" | grep -v ': yes' |
    grep -Fvx -e ' Fortify Source functions: no, only unprotected functions found!' \
        -e ' Stack clash protection: unknown, no -fstack-clash-protection instructions found' \
        -e ' Control flow integrity: no, not found!' || true)
[[ -z $not_yes ]] || fail "hardening-check: $not_yes"
blhc build.log >blhc.txt || fail "blhc: $(cat blhc.txt)"

lintian -I --pedantic "$changes" >lintian.txt 2>/dev/null || fail "lintian failed: $(cat lintian.txt)"
[[ ! -s lintian.txt ]] || fail "lintian says: $(cat lintian.txt)"

"$here/check_deb_install.sh" "$deb"
echo "check_debian_package: $(basename "$deb"): ok"
