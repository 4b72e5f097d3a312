#!/usr/bin/env bash
# Installs the x86_64 tarball for every user with the README's commands, as they are written
# there, converts with the installed tool, finds its manual page, removes it with the README's
# commands and checks that nothing of it is left, the folder it made included. Needs root and
# sudo, and changes this machine's /usr/local: CI runs it on a machine of its own.
# Usage: check_tarball_install.sh binconv-<version>-linux-x86_64.tar.gz
set -euo pipefail
archive=$(realpath "$1")
name=$(basename "$archive")
version=${name#binconv-}; version=${version%%-*}
fail() { echo "check_tarball_install: $name: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || fail "needs root"
[[ ! -e /usr/local/bin/binconv ]] || fail "/usr/local/bin/binconv is there already"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
before=$(find /usr/local | sort)

cp "$archive" .
tar -xzf binconv-${version}-linux-x86_64.tar.gz
cd binconv-${version}-linux-x86_64
sudo install -m 755 bin/binconv /usr/local/bin/binconv
sudo install -m 644 -D share/man/man1/binconv.1 /usr/local/share/man/man1/binconv.1
cd "$work"

[[ $(PATH=/usr/local/bin:/usr/bin:/bin command -v binconv) == /usr/local/bin/binconv ]] ||
    fail "binconv is not found in /usr/local/bin"
printf '\x10\x11\x12\x13\x14\x15\x16PAYLD' >in.bin
echo "in.bin NAME out.bin" | /usr/local/bin/binconv >/dev/null || fail "the installed binconv failed"
[[ $(stat -c %s out.bin) == 133 ]] || fail "the installed binconv wrote a wrong out-file"
if command -v man >/dev/null; then
    # Debian's /usr/local/man is a link to share/man, which man may name instead.
    [[ $(realpath "$(man -w binconv)") == /usr/local/share/man/man1/binconv.1 ]] ||
        fail "man does not find binconv(1)"
fi

sudo rm /usr/local/bin/binconv /usr/local/share/man/man1/binconv.1
sudo rmdir --ignore-fail-on-non-empty /usr/local/share/man/man1
after=$(find /usr/local | sort)
[[ $after == "$before" ]] || fail "the removal leaves: $(comm -13 <(echo "$before") <(echo "$after"))"
echo "check_tarball_install: $name: ok"
