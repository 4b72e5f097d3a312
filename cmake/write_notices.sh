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
libraries=()
for library in "$@"; do
    path=$("$compiler" -print-file-name="lib$library.a")
    [[ $path == /* ]] || { echo "write_notices: the compiler links no lib$library.a" >&2; exit 1; }
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")") ||
        { echo "write_notices: no Debian package holds $path" >&2; exit 1; }
    package=${owner%%: *} # with its architecture, where it has one: libacl1-dev:arm64
    for i in "${!packages[@]}"; do
        if [[ ${packages[$i]} == "$package" ]]; then
            libraries[$i]+=" lib$library"
            continue 2
        fi
    done
    packages+=("$package")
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
        printf '\n\n==== %s %s (%s) ====\n\n' "${package%%:*}" \
            "$(dpkg-query -W -f='${Version}\n' "$package")" "${libraries[$i]}"
        cat "/usr/share/doc/${package%%:*}/copyright"
    done
    printf '\n\n'
    cat "$page_notices"
} >"$out"
