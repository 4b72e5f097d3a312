#!/usr/bin/env bash
# Writes the notices of the third-party code in a package: for each library linked into its
# binary, the copyright file of the very Debian package that the library came from; then the
# notices of what the web page inlines, as the page's build wrote them.
# Usage: write_notices.sh NOTICES.txt VERSION LICENSE-FILE COMPILER PAGE_NOTICES LIBRARY...
#        (LICENSE-FILE as the package names it; library names without "lib")
set -euo pipefail
out=$1 version=$2 license=$3 compiler=$4 page_notices=$5
shift 5

packages=()
versions=()
copyrights=()
libraries=()
for library in "$@"; do
    origin=$(bash "$(dirname "$0")/library_origin.sh" "$compiler" "$library")
    { read -r package; read -r version_of; read -r copyright; } <<<"$origin"
    for i in "${!packages[@]}"; do
        if [[ ${packages[$i]} == "$package" ]]; then
            libraries[$i]+=" lib$library"
            continue 2
        fi
    done
    packages+=("$package")
    versions+=("$version_of")
    copyrights+=("$copyright")
    libraries+=("lib$library")
done

{
    cat <<TEXT
Notices for binconv $version

binconv itself is under the MIT license ($license). Its binary also holds code from the
libraries below, linked in statically, each under its own license. Their notices follow as the
Debian packages that the binary was linked from give them.

The complete source of binconv is binconv-$version-source.tar.gz, published beside this package.
Built with the commands in its README (cmake --workflow --preset release), it can be linked again
against a changed version of any of these libraries, the C library among them.

The web page binconv.html carries third-party code too, inlined into it; its notice comes last.
TEXT
    for i in "${!packages[@]}"; do
        package=${packages[$i]}
        printf '\n\n==== %s %s (%s) ====\n\n' "${package%%:*}" "${versions[$i]}" "${libraries[$i]}"
        cat "${copyrights[$i]}"
    done
    # The width tables compiled into the binary, generated from Unicode's data (its version is the
    # generator's first line in the source).
    here=$(dirname "$0")
    unicode=$(sed -n '1s/.* from Unicode \([0-9.]*[0-9]\)\.$/\1/p' "$here/../src/unicode_tables.cc")
    [[ -n $unicode ]] || { echo "write_notices: src/unicode_tables.cc names no Unicode version" >&2; exit 1; }
    printf '\n\n==== Unicode Character Database %s (the character width tables) ====\n\n' "$unicode"
    cat "$here/Unicode-DFS-2016.txt"
    printf '\n\n'
    cat "$page_notices"
} >"$out"
