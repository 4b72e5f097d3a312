#!/usr/bin/env bash
# Installs a release RPM package with rpm into a scratch root (its own database, nothing of this
# machine touched), converts with the installed binconv and binconv-batch (through the emulator
# for another processor), checks that man finds the manual page there, then removes the package
# with rpm and checks that nothing of it is left but the database.
# Usage: check_rpm_install.sh binconv-<version>-1.<processor>.rpm [emulator]
set -euo pipefail
package=$(realpath "$1")
emulator=${2:-}
name=$(basename "$package")
fail() { echo "check_rpm_install: $name: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
# The folders that a system's own base package owns, there before any package is installed.
system_folders=(usr/bin usr/share/man/man1 usr/share/doc usr/share/licenses)
for folder in "${system_folders[@]}"; do
    mkdir -p "$root/$folder"
done
rpm=(rpm --root "$root" --dbpath /var/lib/rpm)
"${rpm[@]}" --initdb
before=$(cd "$root" && find . -mindepth 1 -not -path './var*' | sort)
# The scratch root has no system packages to depend on (the binaries are static), and may be of
# another processor than this machine.
"${rpm[@]}" --install --nodeps --ignorearch "$package" 2>"$work/install.err" ||
    fail "rpm --install failed: $(cat "$work/install.err")"
"${rpm[@]}" --query binconv >/dev/null || fail "rpm does not list binconv as installed"
for path in usr/bin/binconv usr/bin/binconv-batch usr/share/man/man1/binconv.1.gz \
    usr/share/man/man1/binconv-batch.1.gz usr/share/binconv/binconv.html \
    usr/share/doc/binconv/README.md usr/share/licenses/binconv/LICENSE \
    usr/share/licenses/binconv/NOTICES.txt; do
    [[ -f $root/$path ]] || fail "/$path is not installed"
done
[[ $(MANPATH=$root/usr/share/man man -w binconv) == "$root/usr/share/man/man1/binconv.1.gz" ]] ||
    fail "man does not find the installed binconv(1)"

cd "$work"
printf '\x10\x11\x12\x13\x14\x15\x16PAYLD' >in.bin
echo "in.bin NAME out.bin" | $emulator "$root/usr/bin/binconv" >/dev/null ||
    fail "the installed binconv failed"
[[ $(stat -c %s out.bin) == 133 && $(head -c 5 out.bin | tail -c 4) == NAME ]] ||
    fail "the installed binconv wrote a wrong out-file"
$emulator "$root/usr/bin/binconv-batch" in.bin >/dev/null || fail "the installed binconv-batch failed"
cmp -s in.out <(sed 's/^\x01NAME/\x01in\x00\x00/' out.bin) ||
    fail "the installed binconv-batch wrote another out-file than binconv"

"${rpm[@]}" --erase binconv 2>"$work/erase.err" || fail "rpm --erase failed: $(cat "$work/erase.err")"
! "${rpm[@]}" --query binconv >/dev/null 2>&1 || fail "rpm still lists binconv"
after=$(cd "$root" && find . -mindepth 1 -not -path './var*' | sort)
[[ $after == "$before" ]] || fail "the removal leaves: $(comm -13 <(echo "$before") <(echo "$after"))"
echo "check_rpm_install: $name: ok"
