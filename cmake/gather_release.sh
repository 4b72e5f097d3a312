#!/usr/bin/env bash
# Gathers the files of a release from the package presets' folders into one folder, makes the RPM
# packages from the x86_64 and aarch64 tarballs and the SPDX document of the release, with one
# SHA256SUMS that covers them all, in the form that `sha256sum -c SHA256SUMS` checks. A file that
# more than one preset makes (the web page, the source archive) must be the same in each.
# Usage: cmake/gather_release.sh [folder]   (default: build/dist)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$root/build/dist}
fail() { echo "gather_release: $*" >&2; exit 1; }

rm -rf "$dist"
mkdir -p "$dist"
for preset in package package-windows package-linux-aarch64 package-linux-armhf package-linux-riscv64; do
    folder=$root/build/$preset/packages
    [[ -d $folder ]] || fail "no $folder: run cmake --workflow --preset $preset first"
    for file in "$folder"/binconv[-_]*; do
        [[ -f $file ]] || continue
        gathered=$dist/$(basename "$file")
        if [[ -e $gathered ]]; then
            cmp -s "$file" "$gathered" || fail "$(basename "$file") differs between the presets"
        else
            cp "$file" "$gathered"
        fi
    done
done
# The RPM packages, from the tarballs of the processors that RPM systems mostly run on; then the
# SPDX document of everything gathered.
version=$(sed -n 's/^project(binconv VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
for processor in x86_64 aarch64; do
    "$root/cmake/make_rpm.sh" "$dist/binconv-$version-linux-$processor.tar.gz" "$dist" >/dev/null
done
python3 "$root/cmake/write_spdx.py" "$dist" "$version"
(cd "$dist" && sha256sum binconv[-_]* >SHA256SUMS)
echo "gather_release: $(ls "$dist" | wc -l) files in $dist:"
ls -l "$dist"
