#!/usr/bin/env bash
# Installs the Windows installer under wine as an administrator would, quietly, and checks what a
# user then has: the programs and documents under Program Files\binconv, that folder (with no
# version in it) on the system PATH, so that a new cmd finds binconv and binconv-batch, and an
# entry with the version among the installed programs; then uninstalls it and checks that nothing
# is left, the PATH entry included; and that it replaces an older version in place. Needs a
# running wineserver and WINEPREFIX. (wine's uninstall leaves the PATH's separator behind: run it
# in a fresh prefix.)
# Usage: check_msi_install.sh binconv-<version>-windows-x86_64.msi
set -euo pipefail
msi=$(realpath "$1")
name=$(basename "$msi")
version=${name#binconv-}; version=${version%%-*}
folder="$WINEPREFIX/drive_c/Program Files/binconv"
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
fail() { echo "check_msi_install: $name: $*" >&2; exit 1; }
# wine's own programs end their lines with CR LF.
path_entry() { wine reg query "$environment" /v Path 2>/dev/null | tr -d '\r' | grep -i 'Path'; }
# The DisplayVersion of the installed program named binconv, as Apps & Features shows it.
installed_version() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | awk '/^HKEY/ { ours = 0 } /DisplayName +REG_SZ +binconv$/ { ours = 1 }
                          ours && /DisplayVersion/ { print $3 }'
}

[[ ! -e $folder ]] || fail "Program Files\\binconv is there before the install"
wine msiexec /i "$(winepath -w "$msi")" /qn </dev/null >/dev/null 2>&1 || fail "msiexec /i failed"
for file in binconv.exe binconv-batch.exe binconv.html README.md CHANGELOG.md LICENSE.txt \
    NOTICES.txt doc/page.png doc/binconv.txt doc/binconv-batch.txt docs/windows.md docs/browser.md docs/security.md docs/packaging.md \
    docs/tarball.md \
    examples/convert-all.bat examples/convert-all.sh; do
    [[ -f $folder/$file ]] || fail "$file was not installed"
done
path_entry | grep -qiF 'C:\Program Files\binconv' || fail "the folder is not on the PATH: $(path_entry)"
[[ $(installed_version) == "$version" ]] || fail "no installed-programs entry with $version"
# A new cmd: the tool found on the PATH, without a folder named.
said=$(cd /tmp && wine cmd /c 'binconv <nul' 2>&1 </dev/null | tr -d '\r' || true)
[[ $said == *"binconv: no in-file name: standard input ended"* ]] ||
    fail "a new cmd does not find binconv: $said"
said=$(cd /tmp && wine cmd /c 'binconv-batch' 2>&1 </dev/null | tr -d '\r' || true)
[[ $said == *"binconv-batch: nothing to convert"* ]] ||
    fail "a new cmd does not find binconv-batch: $said"

uninstall_and_check() {
    wine msiexec /x "$(winepath -w "$msi")" /qn </dev/null >/dev/null 2>&1 || fail "msiexec /x failed"
    [[ ! -e $folder ]] || fail "files are left: $(find "$folder")"
    ! path_entry | grep -qiF 'Program Files\binconv' || fail "the PATH entry is left: $(path_entry)"
    [[ -z $(installed_version) ]] || fail "the installed-programs entry is left"
}
uninstall_and_check

# An older version, the same installer but for its version, product and package codes: the new
# one replaces it in place, one entry and one PATH entry left, and its uninstall leaves nothing.
older=$(mktemp -d)/binconv-0.0.1-windows-x86_64.msi
trap 'rm -rf "$(dirname "$older")"' EXIT
cp "$msi" "$older"
msibuild "$older" -q "UPDATE \`Property\` SET \`Value\` = '0.0.1' WHERE \`Property\` = 'ProductVersion'"
msibuild "$older" -q "UPDATE \`Property\` SET \`Value\` = '{$(cat /proc/sys/kernel/random/uuid)}' WHERE \`Property\` = 'ProductCode'"
msibuild "$older" -s "binconv 0.0.1" "The binconv authors" "x64;1033" "{$(cat /proc/sys/kernel/random/uuid)}"
wine msiexec /i "$(winepath -w "$older")" /qn </dev/null >/dev/null 2>&1 || fail "the older one did not install"
[[ $(installed_version) == 0.0.1 ]] || fail "the older one is not among the installed programs"
wine msiexec /i "$(winepath -w "$msi")" /qn </dev/null >/dev/null 2>&1 || fail "msiexec /i over 0.0.1 failed"
[[ $(installed_version) == "$version" ]] ||
    fail "after the upgrade the installed programs show: $(installed_version | tr '\n' ' ')"
[[ -f $folder/binconv.exe && -f $folder/binconv-batch.exe ]] || fail "the upgrade left no programs"
[[ $(path_entry | grep -oiF 'Program Files\binconv' | wc -l) -eq 1 ]] ||
    fail "the PATH does not hold the folder once: $(path_entry)"
uninstall_and_check
echo "check_msi_install: $name: ok"
