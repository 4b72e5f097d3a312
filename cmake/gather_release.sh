#!/usr/bin/env bash
# Gathers the files of a release from the package presets' folders into one folder, with one
# SHA256SUMS that covers them all, in the form that `sha256sum -c SHA256SUMS` checks. A file that
# more than one preset makes (the web page, the source archive) must be the same in each.
# Usage: cmake/gather_release.sh [folder]   (default: build/dist)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$root/build/dist}
fail() { echo "gather_release: $*" >&2; exit 1; }

rm -rf "$dist"
mkdir -p "$dist"
for preset in package package-windows package-linux-aarch64; do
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
(cd "$dist" && sha256sum binconv[-_]* >SHA256SUMS)
echo "gather_release: $(ls "$dist" | wc -l) files in $dist:"
ls -l "$dist"
