#!/usr/bin/env bash
# Tells where a static library that the release links came from, for its notices: the Debian
# package, its version and its copyright file, one a line. A library of an installed package is
# looked up in dpkg's database; one that cmake/build_target_libraries.sh built from Debian's
# source is read from the files it wrote beside it (<prefix>/share/doc/<package>/).
# Usage: library_origin.sh COMPILER LIBRARY   (LIBRARY as it is linked: acl for libacl.a)
# Prints: package (with its architecture where it has one: libacl1-dev:arm64), version, copyright
set -euo pipefail
compiler=$1 library=$2
fail() { echo "library_origin: $*" >&2; exit 1; }
path=$("$compiler" -print-file-name="lib$library.a")
[[ $path == /* ]] || fail "the compiler links no lib$library.a"
if owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null); then
    package=${owner%%: *}
    printf '%s\n%s\n%s\n' "$package" "$(dpkg-query -W -f='${Version}' "$package")" \
        "/usr/share/doc/${package%%:*}/copyright"
    exit 0
fi
docs=$(realpath "$(dirname "$path")/../share/doc")
for folder in "$docs"/*/; do
    package=$(basename "$folder")
    [[ $package == "lib${library}"[0-9]*-dev ]] || continue
    printf '%s\n%s\n%s\n' "$package" "$(cat "${folder}version")" "${folder}copyright"
    exit 0
done
fail "no Debian package holds $path, and nothing beside it tells where it came from"
