#!/usr/bin/env bash
# Writes CHANGELOG.md as a Debian changelog, which a native Debian package carries as
# /usr/share/doc/<package>/changelog.gz: one entry per version, newest first, each change a "*"
# item under its heading, wrapped to 80 columns. The newest entry is the version being packaged:
# it is stamped now (SOURCE_DATE_EPOCH, the commit's time, where it is set), so that it is later
# than the one before it even when both were released on the same day; an "Unreleased" section
# takes the version's number. Older entries keep their day.
# Usage: write_debian_changelog.sh CHANGELOG.md VERSION MAINTAINER > changelog
set -euo pipefail
changelog=$1 version=$2 maintainer=$3

now=${SOURCE_DATE_EPOCH:-$(date +%s)}
awk -v version="$version" -v maintainer="$maintainer" -v now="$now" '
# An item, its lines joined, wrapped to fit 80 columns under its "*".
function flush_item(    words, n, i, line) {
    if (item == "")
        return
    n = split(item, words, " ")
    line = "  *"
    for (i = 1; i <= n; ++i) {
        if (length(line) + 1 + length(words[i]) > 78 && line != "  *" && line != "   ") {
            print line
            line = "   "
        }
        line = line " " words[i]
    }
    print line
    item = ""
}
function close_entry() {
    flush_item()
    if (open) {
        printf "\n -- %s  %s\n\n", maintainer, stamp
        open = 0
    }
}
function rfc2822(day,    command, text) {
    command = "LC_ALL=C date -u -R -d " (day == "" ? "@" now : day)
    command | getline text
    close(command)
    return text
}
/^## \[/ {
    close_entry()
    entry = $0
    sub(/^## \[/, "", entry)
    name = entry
    sub(/\].*/, "", name)
    day = entry
    sub(/^[^]]*\]( - )?/, "", day)
    if (name == "Unreleased")
        name = version
    stamp = rfc2822(entries++ == 0 ? "" : day)
    printf "binconv (%s) unstable; urgency=medium\n", name
    open = 1
    next
}
!open { next }
/^### / {
    flush_item()
    heading = $0
    sub(/^### /, "", heading)
    printf "\n  [ %s ]\n", heading
    next
}
/^- / { flush_item(); item = substr($0, 3); next }
/^  [^ ]/ { item = item " " substr($0, 3); next }
END { close_entry() }
' "$changelog"
