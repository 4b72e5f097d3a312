#!/usr/bin/env bash
# Writes a Debian package's copyright file in Debian's machine-readable format: binconv under its
# own license, and, as the header's comment, the notices of the libraries linked into its binary.
# Usage: write_copyright.sh copyright VERSION LICENSE NOTICES.txt
set -euo pipefail
out=$1 version=$2 license=$3 notices=$4

# The text as a field's continuation lines: each line indented, an empty one as " .".
continued() {
    sed -e 's/^[[:space:]]*$/./' -e 's/^/ /' "$1"
}

holder=$(sed -n 's/^Copyright (c) //p' "$license")
{
    cat <<TEXT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: binconv
Source: binconv-$version-source.tar.gz, published beside this package
Comment: usr/bin/binconv is linked statically: it also holds code from the
 libraries named in the notices below, each under its own license.
 .
TEXT
    continued "$notices"
    cat <<TEXT

Files: *
Copyright: $holder
License: Expat

License: Expat
TEXT
    # The license's own text, without its title and copyright line.
    sed -n '/^Permission/,$p' "$license" | continued /dev/stdin
} >"$out"
