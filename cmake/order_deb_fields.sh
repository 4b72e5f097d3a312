#!/usr/bin/env bash
# Rewrites a .deb's control file with its fields in the order that Debian's own tools write them,
# Package first and Description last (CPack writes them in alphabetical order). Everything else in
# the package is kept as it was: the files, their modes and times.
# Usage: order_deb_fields.sh binconv_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022

dpkg-deb -R "$deb" "$work/root"
awk '
BEGIN {
    n = split("Package Source Version Architecture Maintainer Installed-Size Pre-Depends " \
              "Depends Recommends Suggests Enhances Breaks Conflicts Replaces Provides " \
              "Section Priority Multi-Arch Homepage Description", order, " ")
}
/^$/ { next }
/^[^ \t]/ { name = $0; sub(/:.*/, "", name); names[++count] = name; text[name] = $0; next }
{ text[name] = text[name] "\n" $0 }
END {
    for (i = 1; i <= n; ++i)
        known[order[i]] = 1
    for (i = 1; i <= n; ++i) {
        # Fields that Debian does not order come just before the Description.
        if (order[i] == "Description")
            for (j = 1; j <= count; ++j)
                if (!(names[j] in known))
                    print text[names[j]]
        if (order[i] in text)
            print text[order[i]]
    }
}' "$work/root/DEBIAN/control" >"$work/control"
mv "$work/control" "$work/root/DEBIAN/control"
chmod 644 "$work/root/DEBIAN/control"
dpkg-deb --root-owner-group --build "$work/root" "$deb" >/dev/null
