#!/usr/bin/env bash
# Installs a .deb with apt-get as a user would, converts with the installed tool, opens its manual
# page, purges it, and checks that nothing of it is left. Needs root, and changes this machine's
# installed packages: CI runs it on a machine of its own.
# Usage: check_deb_install.sh binconv_<version>_<arch>.deb (a release or a Debian build)
set -euo pipefail
package=$(realpath "$1")
name=$(basename "$package")
version=${name#binconv_}; version=${version%%_*}
fail() { echo "check_deb_install: $name: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || fail "needs root"
! dpkg-query -W binconv >/dev/null 2>&1 || fail "binconv is installed already"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$package" >install.log ||
    fail "apt-get install failed: $(cat install.log)"
[[ $(dpkg-query -W -f='${Status} ${Version}' binconv) == "install ok installed $version" ]] ||
    fail "dpkg does not list binconv $version as installed"
[[ $(command -v binconv) == /usr/bin/binconv ]] || fail "binconv is not on the PATH"
printf '\x10\x11\x12\x13\x14\x15\x16PAYLD' >in.bin
echo "in.bin NAME out.bin" | binconv >/dev/null || fail "the installed binconv failed"
[[ $(stat -c %s out.bin) == 133 ]] || fail "the installed binconv wrote a wrong out-file"
[[ $(man -w binconv) == /usr/share/man/man1/binconv.1.gz ]] || fail "man does not find binconv(1)"
# The manual page shows the tool's version, without a Debian revision (1.4.0 of 1.4.0-1).
man binconv 2>/dev/null | grep -q "binconv ${version%-*}" || fail "the manual page does not render"
# The release's package carries the web page; a Debian build, without emscripten, does not.
if dpkg-deb -c "$package" | grep '\./usr/share/binconv/binconv\.html$' >/dev/null; then
    [[ -f /usr/share/binconv/binconv.html ]] || fail "the web page is not in /usr/share/binconv"
fi

dpkg-deb -c "$package" | awk '{ print substr($6, 2) }' >contents
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q binconv >remove.log ||
    fail "apt-get purge failed: $(cat remove.log)"
! dpkg-query -W -f='${Status}' binconv 2>/dev/null | grep -q installed ||
    fail "dpkg still lists binconv"
while read -r path; do
    # Folders that other packages share, such as /usr/bin, stay.
    [[ -d $path && $path == */ ]] && [[ $(ls -A "$path") ]] && continue
    [[ -e $path || -L $path ]] && fail "$path is left after removal"
done <contents
echo "check_deb_install: $name: ok"
