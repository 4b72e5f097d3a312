#!/usr/bin/env bash
# Writes the release .deb's copyright file in Debian's machine-readable format, one stanza per
# part of the package: binconv's own files; its two programs, which hold binconv's code and that
# of each Debian package whose static library is linked into them, with the copyright lines and
# licences of that package's own copyright file (one stanza, since the last stanza that names a
# file is the one that applies to it; its comment names each library); and the web page with the
# code it inlines. Licences that Debian ships in /usr/share/common-licenses are named by
# reference, the others given in full.
# Usage: write_copyright.sh copyright VERSION LICENSE COMPILER PAGE_NOTICES LIBRARY...
#        (library names without "lib", as they are linked)
set -euo pipefail
out=$1 version=$2 license=$3 compiler=$4 page_notices=$5
shift 5
here=$(dirname "$0")
fail() { echo "write_copyright: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A text as a field's continuation lines: each line indented, an empty one as " .".
continued() {
    sed -e 's/^[[:space:]]*$/./' -e 's/^/ /' "$1"
}

# The Debian packages that the libraries come from, each once, in the order linked.
packages=()
declare -A versions=() copyright_files=()
for library in "$@"; do
    origin=$(bash "$here/library_origin.sh" "$compiler" "$library")
    { read -r package; read -r version_of; read -r copyright_file; } <<<"$origin"
    [[ " ${packages[*]} " == *" $package "* ]] && continue
    packages+=("$package")
    versions[$package]=$version_of
    copyright_files[$package]=$copyright_file
done

# The copyright lines, licence names and licence texts of a package whose copyright file is in
# the machine-readable format: $work/copyright, $work/names, and $work/license.<name> per text.
read_dep5() {
    rm -f "$work"/copyright "$work"/names "$work"/license.*
    awk -v work="$work" '
    function flush() {
        if (name != "" && text != "" && !(name in written)) {
            key = name
            gsub(/[^A-Za-z0-9.+-]/, "_", key)
            file = work "/license." key
            printf "%s", text > file
            close(file)
            written[name] = 1
        }
        name = ""; text = ""; field = ""
    }
    /^[[:space:]]*$/ { flush(); next }
    /^[A-Za-z-]+:/ {
        field = $0; sub(/:.*/, "", field)
        value = $0; sub(/^[^:]*:[[:space:]]*/, "", value)
        if (field == "Copyright" && value != "") print value >> (work "/copyright")
        if (field == "License") {
            name = value
            print name >> (work "/names")
        }
        next
    }
    /^[[:space:]]/ {
        line = $0; sub(/^[[:space:]]+/, "", line)
        if (field == "Copyright") print line >> (work "/copyright")
        if (field == "License") text = text (line == "." ? "" : line) "\n"
    }
    END { flush() }
    ' "$1"
}

# The licences of an expression ("GPL-2+ or LGPL-2.1+, BSD-3-clause"), one a line.
license_names() {
    sed -e 's/, */\n/g' -e 's/ and /\n/g' -e 's/ or /\n/g' | sed '/^$/d' | sort -u
}

# The file in /usr/share/common-licenses that holds a licence's text, if Debian ships it.
common_license() {
    local base=${1%+}
    [[ $base != BSD && -f /usr/share/common-licenses/$base ]] && echo "/usr/share/common-licenses/$base"
}

declare -A texts=()
holder=$(sed -n 's/^Copyright (c) //p' "$license")
names="Expat"
copyrights=$holder
comments="binconv's own code (Expat) and the libraries linked in statically:"

for package in "${packages[@]}"; do
    base=${package%%:*}
    doc=${copyright_files[$package]}
    [[ -f $doc ]] || fail "$base has no copyright file"
    details="$base ${versions[$package]}"
    case $base in
    libc6-dev | libc6-dev-*-cross)
        # Not in the machine-readable format: its main licence, and where the rest is listed.
        copyright="1991-2023 Free Software Foundation, Inc. and others"
        licenses="LGPL-2.1+"
        comment="The GNU C library ($details), linked in statically. Most of it is under the LGPL; the few parts under other terms are listed in /usr/share/doc/libc6/copyright, which every Debian system has."
        ;;
    libstdc++-*-dev | libgcc-*-dev | libstdc++-*-dev-*-cross | libgcc-*-dev-*-cross)
        copyright="1986-2023 Free Software Foundation, Inc."
        licenses="GPL-3+ with GCC-exception-3.1"
        comment="The C++ library and the compiler's run-time support ($details), linked in statically."
        ;;
    *)
        head -n 1 "$doc" | grep -q '^Format: .*copyright-format' ||
            fail "$doc is not in the machine-readable format: give $base a stanza here"
        read_dep5 "$doc"
        copyright=$(awk '$0 != "." && !seen[$0]++' "$work/copyright")
        licenses=$(license_names <"$work/names" | sed ':a;N;$!ba;s/\n/ and /g')
        while read -r name; do
            [[ -n ${texts[$name]:-} || -n $(common_license "$name") ]] && continue
            key=$(tr -c 'A-Za-z0-9.+-' '_' <<<"$name")
            key=${key%_} # the newline that tr turned
            [[ -f $work/license.$key ]] || fail "$doc gives no text for $name"
            texts[$name]=$(cat "$work/license.$key")
        done < <(license_names <"$work/names")
        comment="$details, linked in statically."
        ;;
    esac
    names+=$'\n'$(license_names <<<"$licenses")
    copyrights+=$'\n'$copyright
    comments+=$'\n'"- $comment ($licenses)"
done
# The width tables, generated from Unicode's character database: the version is the generator's
# first line in the source.
unicode=$(sed -n '1s/.* from Unicode \([0-9.]*[0-9]\)\.$/\1/p' "$here/../src/unicode_tables.cc")
[[ -n $unicode ]] || fail "src/unicode_tables.cc does not say which Unicode version it was made from"
names+=$'\n'Unicode-DFS-2016
copyrights+=$'\n'"1991-2022 Unicode, Inc."
comments+=$'\n'"- The character width tables, generated from the Unicode Character Database $unicode. (Unicode-DFS-2016)"
programs_licenses=$(sort -u <<<"$names" | sed ':a;N;$!ba;s/\n/ and /g')

# The web page: binconv's own code, and the zip library it inlines, whose notice the page's
# build wrote as a "==== name version (...) ====" heading over the library's MIT license.
page_library=$(sed -n 's/^==== \(.*\) (npm package.*====$/\1/p' "$page_notices")
page_copyright=$(sed -n 's/^Copyright (c) //p' "$page_notices")
[[ -n $page_library && -n $page_copyright ]] || fail "$page_notices names no library"

{
    cat <<TEXT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: binconv
Source: binconv-$version-source.tar.gz, published with this package
Comment: usr/bin/binconv and usr/bin/binconv-batch are linked statically:
 besides binconv's own code they hold code of the libraries that their stanza
 names, each under its own licence.

Files: *
Copyright: $holder
License: Expat

Files: usr/share/binconv/binconv.html
Copyright: $holder
 $page_copyright
License: Expat
Comment: The page inlines $page_library (npm package).
TEXT
    printf '\nFiles: usr/bin/binconv usr/bin/binconv-batch\n'
    printf 'Copyright: %s\n' "$(awk '!seen[$0]++' <<<"$copyrights" | sed '2,$s/^/ /')"
    printf 'License: %s\n' "$programs_licenses"
    printf 'Comment:'
    while read -r line; do
        printf '%s\n' "$line" | fold -s -w 76 | sed -e 's/ *$//' -e '1s/^/ /' -e '2,$s/^/   /'
    done <<<"$comments"
    while read -r name; do
        printf '\nLicense: %s\n' "$name"
        if [[ $name == Expat ]]; then
            sed -n '/^Permission/,$p' "$license" | continued /dev/stdin
        elif [[ $name == Unicode-DFS-2016 ]]; then
            continued "$here/Unicode-DFS-2016.txt"
        elif [[ $name == "GPL-3+ with GCC-exception-3.1" ]]; then
            printf ' On Debian systems, the complete text of the GPL version 3 is in\n'
            printf ' /usr/share/common-licenses/GPL-3. The exception:\n .\n'
            continued "$here/GCC-exception-3.1.txt"
        elif common=$(common_license "$name"); then
            printf ' On Debian systems, the complete text of this licence is in\n %s.\n' "$common"
        else
            continued <(printf '%s\n' "${texts[$name]}")
        fi
    done < <(sort -u <<<"$names")
} >"$out"
