#!/usr/bin/env bash
# Installs an x86_64 .deb (a release or a Debian build) with the README's commands, converts with
# the installed tool and its example script, reads the version from its manual page, removes and
# purges it, and checks that nothing of it is left. Needs root and sudo, and changes this machine's
# installed packages: CI runs it on a machine of its own.
# Usage: check_deb_install.sh binconv_<version>_amd64.deb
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

# The README's commands, as they are written there; apt asks before it removes a package, and is
# given the answer a user types.
cp "$package" .
sudo apt install ./binconv_${version}_amd64.deb <<<y >install.log 2>&1 ||
    fail "apt install failed: $(cat install.log)"
[[ $(dpkg-query -W -f='${Status} ${Version}' binconv) == "install ok installed $version" ]] ||
    fail "dpkg does not list binconv $version as installed"
[[ $(command -v binconv) == /usr/bin/binconv ]] || fail "binconv is not on the PATH"
printf '\x10\x11\x12\x13\x14\x15\x16PAYLD' >in.bin
echo "in.bin NAME out.bin" | binconv >/dev/null || fail "the installed binconv failed"
[[ $(stat -c %s out.bin) == 133 ]] || fail "the installed binconv wrote a wrong out-file"
[[ $(man -w binconv) == /usr/share/man/man1/binconv.1.gz ]] || fail "man does not find binconv(1)"
# The manual page gives the tool's version, without a Debian revision (1.4.0 of 1.4.0-1).
[[ $(man binconv | tail -n 1) == *"binconv ${version%-*}"* ]] ||
    fail "the manual page's last line does not give the version"
# The release's package carries the web page; a Debian build, without emscripten, does not.
if dpkg-deb -c "$package" | grep '\./usr/share/binconv/binconv\.html$' >/dev/null; then
    [[ -f /usr/share/binconv/binconv.html ]] || fail "the web page is not in /usr/share/binconv"
fi
mkdir scenes
cd scenes
cp ../in.bin scene.bin
echo "scene.bin scene ../expected.out" | binconv >/dev/null
sh /usr/share/doc/binconv/examples/convert-all.sh >/dev/null || fail "the installed convert-all.sh failed"
cmp -s scene.out ../expected.out || fail "the installed convert-all.sh wrote another out-file"
cd ..

dpkg-deb -c "$package" | awk '{ print substr($6, 2) }' >contents
sudo apt remove binconv <<<y >remove.log 2>&1 || fail "apt remove failed: $(cat remove.log)"
# A package without configuration files is gone whole once removed; apt knows it no longer then.
if dpkg-query -W binconv >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q binconv >purge.log ||
        fail "apt-get purge failed: $(cat purge.log)"
fi
! dpkg-query -W -f='${Status}' binconv 2>/dev/null | grep -q installed ||
    fail "dpkg still lists binconv"
while read -r path; do
    # Folders that other packages share, such as /usr/bin, stay.
    [[ -d $path && $path == */ ]] && [[ $(ls -A "$path") ]] && continue
    [[ -e $path || -L $path ]] && fail "$path is left after removal"
done <contents
echo "check_deb_install: $name: ok"
