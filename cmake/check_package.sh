#!/usr/bin/env bash
# Unpacks a package, checks that it holds the tool's documents and the notices of the libraries
# linked in, and runs the binary in it through one conversion, checked byte for byte. A .deb is
# also checked by lintian; the x86_64 .tar.gz is installed by the README's per-user steps into a
# fresh home, where a login shell must then find binconv and its manual page, and removed again.
# In a tarball and the zip every relative link of the README and docs/ must lead to a file there.
# Usage: check_package.sh PACKAGE [emulator]
#   PACKAGE: binconv-<version>-<system>-<processor>.{tar.gz,zip}, binconv_<version>_<arch>.deb or
#            binconv-<version>-1.<processor>.rpm
set -euo pipefail
archive=$(realpath "$1")
emulator=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
name=$(basename "$archive")
fail() { echo "check_package: $name: $*" >&2; exit 1; }

case $name in
*.tar.gz)
    tar -xzf "$archive"
    top=${name%.tar.gz}
    docs=$top notices=$top/NOTICES.txt tool=$top/bin/binconv page=$top/binconv.html
    documents=(README.md CHANGELOG.md LICENSE NOTICES.txt examples/convert-all.sh)
    [[ -f $top/share/man/man1/binconv.1 ]] || fail "the manual page is missing"
    [[ -f $top/share/man/man1/binconv-batch.1 ]] || fail "binconv-batch's manual page is missing"
    ;;
*.zip)
    unzip -q "$archive"
    top=${name%.zip}
    docs=$top notices=$top/NOTICES.txt tool=$top/binconv.exe page=$top/binconv.html
    documents=(README.md CHANGELOG.md LICENSE.txt NOTICES.txt examples/convert-all.sh
               examples/convert-all.bat)
    grep -q $'\r$' "$top/LICENSE.txt" || fail "LICENSE.txt has no CR LF line ends"
    ;;
*.rpm)
    mkdir root
    (cd root && rpm2cpio "$archive" | cpio -idm --quiet)
    docs=root/usr/share/doc/binconv notices=root/usr/share/licenses/binconv/NOTICES.txt
    tool=root/usr/bin/binconv page=root/usr/share/binconv/binconv.html
    documents=(README.md CHANGELOG.md ../../licenses/binconv/LICENSE examples/convert-all.sh)
    [[ -f root/usr/share/man/man1/binconv.1.gz ]] || fail "the gzipped manual page is missing"
    [[ -f root/usr/share/man/man1/binconv-batch.1.gz ]] ||
        fail "binconv-batch's gzipped manual page is missing"
    ;;
*.deb)
    dpkg-deb -x "$archive" root
    docs=root/usr/share/doc/binconv notices=$docs/copyright tool=root/usr/bin/binconv
    page=root/usr/share/binconv/binconv.html
    documents=(README.md.gz changelog.gz copyright examples/convert-all.sh)
    version=${name#binconv_}; version=${version%%_*}
    [[ $(dpkg-deb -f "$archive" Version) == "$version" ]] || fail "its version is not $version"
    [[ -f root/usr/share/man/man1/binconv.1.gz ]] || fail "the gzipped manual page is missing"
    [[ -f root/usr/share/man/man1/binconv-batch.1.gz ]] ||
        fail "binconv-batch's gzipped manual page is missing"
    # Read whole: with pipefail, zcat cut off by an early reader would fail the check.
    [[ $(zcat "$docs/changelog.gz" | sed -n 1p) == "binconv ($version) "* ]] ||
        fail "its changelog does not start with $version"
    [[ $(sed -n 1p "$notices") == 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ]] ||
        fail "its copyright file is not in Debian's machine-readable format"
    [[ $(dpkg-deb -f "$archive" | head -n 1) == "Package: binconv" ]] || fail "Package: is not first"
    # Debian's build compresses every document over 4 KiB outside examples/ (dh_compress).
    uncompressed=$(find "$docs" -path "$docs/examples" -prune -o -name '*.md' -size +4k -print)
    [[ -z $uncompressed ]] || fail "documents over 4 KiB are not compressed: $uncompressed"
    if command -v lintian >/dev/null; then
        # Nothing at any level: a deliberate choice is an override in the package, with its reason.
        lintian -I --pedantic "$archive" >lintian.txt 2>lintian.err || fail "lintian failed: $(cat lintian.txt lintian.err)"
        [[ ! -s lintian.txt ]] || fail "lintian says: $(cat lintian.txt)"
    fi
    ;;
*) echo "check_package: not a package: $archive" >&2; exit 1 ;;
esac

batch_tool=${tool%binconv*}binconv-batch${tool##*binconv}
[[ -f $batch_tool ]] || fail "binconv-batch is missing beside binconv"
for document in "${documents[@]}" docs/windows.md docs/browser.md docs/security.md docs/packaging.md docs/tarball.md; do
    [[ -f $docs/$document || -f $docs/$document.gz ]] || fail "$document is missing"
done
[[ -f $page ]] || fail "the web page is not at $page"
# In a tarball and the zip, every relative link of the README and docs/ leads to a file there.
if [[ $name == *.tar.gz || $name == *.zip ]]; then
    for document in "$docs/README.md" "$docs"/docs/*.md; do
        while read -r target; do
            target=${target%%#*}
            [[ -z $target || $target == *://* || $target == mailto:* ]] && continue
            [[ -e $(dirname "$document")/$target ]] ||
                fail "${document#"$docs"/} links to $target, which the package does not hold"
        done < <(grep -o '\]([^)]*)' "$document" | sed 's/^](\(.*\))$/\1/')
    done
    [[ -f $docs/doc/binconv.txt && -f $docs/doc/binconv-batch.txt ]] ||
        fail "the manual pages are not in doc/ as text"
fi
if [[ $name != *.zip ]]; then
    bat=$(find . -name '*.bat')
    [[ -z $bat ]] || fail "Windows batch files in a Linux package: $bat"
fi
grep -q "binconv-.*-source.tar.gz" "$notices" || fail "the notices do not name the source"
if [[ $name == *.zip ]]; then
    linked=(mingw-w64-x86-64-dev gcc-mingw-w64)
else
    linked=(libc6-dev libstdc++-12-dev libacl1-dev libattr1-dev)
fi
if [[ $name == *.deb ]]; then
    # The programs' stanza names each linked library, licences by name; the page's stanza its
    # zip library.
    grep -q "^Comment: The page inlines fflate .* (npm package)" "$notices" ||
        fail "the copyright lacks the web page's zip library"
    joined=$(sed ':a;N;$!ba;s/\n  */ /g' "$notices")
    for package in "${linked[@]}"; do
        # A cross build links the -<arch>-cross packages: libc6-dev-arm64-cross.
        grep -Eq "^Comment: .*${package//+/\\+}[^ ]* [^ ,)]+\)?, linked in statically" <<<"$joined" ||
            fail "the copyright does not name $package"
    done
else
    grep -q "^==== fflate .* (npm package, inlined into binconv.html) ====" "$notices" ||
        fail "the notices lack the web page's zip library"
    for package in "${linked[@]}"; do
        grep -q "^==== $package" "$notices" || fail "the notices lack $package"
    done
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
chmod +x "$batch_tool"
$emulator "$batch_tool" in.bin >/dev/null || fail "binconv-batch did not convert in.bin"
cmp -s in.out <(sed 's/^\x01NAME/\x01in\x00\x00/' expected.bin) ||
    fail "binconv-batch's out-file differs from its expected bytes"

# The README's per-user steps as they are written there, in a fresh home whose profile is Debian's
# default for new users: after a new login, binconv and its manual page are found; the README's
# removal then leaves the home as it was.
if [[ $name == binconv-*-linux-x86_64.tar.gz && -z $emulator && -f /etc/skel/.profile ]] &&
    command -v man >/dev/null; then
    version=${name#binconv-}; version=${version%%-*}
    home=$work/home
    mkdir "$home" "$work/download"
    cp /etc/skel/.profile "$home"
    cp "$archive" "$work/download"
    (
        export HOME=$home
        cd "$work/download"
        tar -xzf binconv-${version}-linux-x86_64.tar.gz
        cd binconv-${version}-linux-x86_64
        install -m 755 -D bin/binconv ~/.local/bin/binconv
        install -m 644 -D share/man/man1/binconv.1 ~/.local/share/man/man1/binconv.1
    )
    found=$(env -i HOME="$home" PATH=/usr/bin:/bin sh -lc 'command -v binconv && man -w binconv')
    [[ $found == "$home/.local/bin/binconv"$'\n'"$home/.local/share/man/man1/binconv.1" ]] ||
        fail "after the per-user steps a login finds: $found"
    (
        export HOME=$home
        rm ~/.local/bin/binconv ~/.local/share/man/man1/binconv.1
        rmdir --ignore-fail-on-non-empty ~/.local/share/man/man1 ~/.local/share/man ~/.local/share ~/.local/bin ~/.local
    )
    left=$(ls -A "$home")
    [[ $left == .profile ]] || fail "the per-user removal leaves in the home: $left"
fi
# docs/windows.md's commands as they are written there, under wine: the zip unpacked into
# %LOCALAPPDATA%\Programs, convert-all.bat run in %USERPROFILE%\scenes, then the piped
# conversion with the package's folder on the PATH. Each batch file runs on a console; cmd under
# wine now and then cannot start a binconv.exe that is there, and the batch file is run again then.
run_batch() {
    local command status=0
    printf -v command '%q cmd /c %q 2>batch.err' "$emulator" "$(winepath -w "$PWD/$1")"
    LANG=C.UTF-8 script -qec "$command" /dev/null </dev/null >/dev/null || status=$?
    if grep -q 'binconv.exe.* as an internal or external command' batch.err; then
        status=0
        LANG=C.UTF-8 script -qec "$command" /dev/null </dev/null >/dev/null || status=$?
    fi
    return $status
}
windows_folder() { winepath -u "$($emulator cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }
if [[ $name == binconv-*-windows-x86_64.zip && -n $emulator ]]; then
    version=${name#binconv-}; version=${version%%-*}
    programs=$(windows_folder LOCALAPPDATA)/Programs
    scenes=$(windows_folder USERPROFILE)/scenes
    rm -rf "$programs/binconv-$version-windows-x86_64" "$scenes"
    mkdir -p "$programs" "$scenes"
    unzip -q "$archive" -d "$programs"
    cp in.bin "$scenes/scene.bin"
    cat >convert-all.bat <<EOF_BATCH
cd /d %USERPROFILE%\scenes
"%LOCALAPPDATA%\Programs\binconv-${version}-windows-x86_64\examples\convert-all.bat"
EOF_BATCH
    cat >piped.bat <<EOF_BATCH
cd /d %USERPROFILE%\scenes
set PATH=%LOCALAPPDATA%\Programs\binconv-${version}-windows-x86_64;%PATH%
echo scene.bin SCENE scene.out | binconv.exe >NUL
EOF_BATCH
    run_batch convert-all.bat || fail "convert-all.bat as docs/windows.md runs it failed: $(cat batch.err)"
    [[ $(head -c 6 "$scenes/scene.out" | tail -c 5) == scene ]] ||
        fail "convert-all.bat as docs/windows.md runs it did not convert scene.bin"
    run_batch piped.bat || fail "the piped conversion of docs/windows.md failed: $(cat batch.err)"
    [[ $(head -c 6 "$scenes/scene.out" | tail -c 5) == SCENE ]] ||
        fail "the piped conversion of docs/windows.md did not convert scene.bin"
    rm -rf "$programs/binconv-$version-windows-x86_64" "$scenes"
fi
echo "check_package: $name: ok"
