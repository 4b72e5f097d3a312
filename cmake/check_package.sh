#!/usr/bin/env bash
# Unpacks a package and runs the binary in it through one conversion, checked byte for byte.
# Usage: check_package.sh binconv-<version>-<system>-<processor>.{tar.gz,zip} [emulator]
set -euo pipefail
archive=$(realpath "$1")
emulator=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
case $archive in
*.tar.gz) tar -xzf "$archive" ;;
*.zip) unzip -q "$archive" ;;
*) echo "check_package: not a package: $archive" >&2; exit 1 ;;
esac
top=$(basename "$archive"); top=${top%.tar.gz}; top=${top%.zip}
fail() { echo "check_package: $top: $*" >&2; exit 1; }
for document in README.md CHANGELOG.md NOTICES.txt examples/convert-all.sh examples/convert-all.bat \
    binconv.html; do
    [[ -f $top/$document ]] || fail "$document is missing"
done
grep -q "binconv-.*-source.tar.gz" "$top/NOTICES.txt" || fail "the notices do not name the source"
if [[ $archive == *.zip ]]; then
    linked=(mingw-w64-x86-64-dev gcc-mingw-w64)
else
    linked=(libc6-dev libstdc++-12-dev libedit-dev libncurses-dev libbsd-dev libmd-dev libacl1-dev libattr1-dev)
fi
for package in "${linked[@]}"; do
    grep -q "^==== $package" "$top/NOTICES.txt" || fail "the notices lack $package"
done
if [[ $archive == *.zip ]]; then
    tool=$top/binconv.exe
    grep -q $'\r$' "$top/LICENSE.txt" || fail "LICENSE.txt is missing or has no CR LF line ends"
else
    [[ -f $top/LICENSE ]] || fail "LICENSE is missing"
    tool=$top/bin/binconv
    [[ -f $top/share/man/man1/binconv.1 ]] || fail "the manual page is missing"
fi
[[ -f $tool ]] || fail "$tool is missing"
chmod +x "$tool"

# A 12-byte in-file: source header 10 11 12 13 14 15 16, payload "PAYLD".
printf '\x10\x11\x12\x13\x14\x15\x16PAYLD' >in.bin
{
    printf '\x01NAME'; head -c 10 /dev/zero
    printf '\x0d\x00\x0d\x05\x00\x11\x12\x15\x16'; head -c 97 /dev/zero
    cat in.bin
} >expected.bin
echo "in.bin NAME out.bin" | $emulator "$tool" >/dev/null
cmp out.bin expected.bin || fail "the out-file differs from its expected bytes"
echo "check_package: $top: ok"
