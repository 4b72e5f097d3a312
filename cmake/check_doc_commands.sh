#!/usr/bin/env bash
# Checks that every command the documents show is run by a test or by CI, so that none of them
# can go stale unseen: each command of a code block (sh, bat, powershell; the "$ " lines of a
# console block) and of a table's "Command" column must stand on a line of one of the scripts
# that run them: as the line, at its start followed by arguments, redirections or a check of its
# result, or as a command substitution in it, "$(command)".
# The release's version, wherever a command names it, stands there as ${version}, and every file
# name of the release that the documents give must be of this version.
# Usage: check_doc_commands.sh VERSION DOCUMENT... -- RUNNER...
set -euo pipefail
version=$1
shift
documents=()
while (($# > 0)) && [[ $1 != -- ]]; do
    documents+=("$1")
    shift
done
shift
runners=("$@")
fail=0
report() { echo "check_doc_commands: $*" >&2; fail=1; }

# Commands that no test here can run, each with the reason.
declare -A not_run=(
    ['certutil -hashfile binconv-${version}-windows-x86_64.zip SHA256']="wine has no certutil"
    ['Get-FileHash binconv-${version}-windows-x86_64.zip -Algorithm SHA256']="wine has no PowerShell"
)

# Prints FILE:LINE:COMMAND for every command a Markdown document shows.
list_commands() {
    awk '
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t\r]+$/, "", s); return s }
    function emit(command) { command = trim(command); if (command != "") print FILENAME ":" FNR ":" command }
    /^[ \t]*```/ {
        if (fence == "") { fence = trim(substr(trim($0), 4)); if (fence == "") fence = "text" }
        else fence = ""
        next
    }
    fence == "sh" || fence == "powershell" {
        line = trim($0)
        if (line ~ /^#/) next
        sub(/[ \t]+# .*$/, "", line)
        emit(line)
        next
    }
    fence == "bat" {
        line = trim($0)
        if (line ~ /^(REM |::)/) next
        emit(line)
        next
    }
    fence == "console" {
        line = trim($0)
        if (line ~ /^\$ /) emit(substr(line, 3))
        next
    }
    fence != "" { next }
    /^\|/ {
        n = split($0, cells, "|")
        if (column == 0) {
            for (i = 2; i < n; i++) if (trim(cells[i]) == "Command") column = i
        } else if (trim(cells[column]) ~ /^`[^`]+`$/) {
            cell = trim(cells[column])
            emit(substr(cell, 2, length(cell) - 2))
        }
        next
    }
    { column = 0 }
    ' "$@"
}

# The lines of the runners that are not comments, trimmed.
run_lines=$(sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^#/d' "${runners[@]}")

checked=0
while IFS= read -r entry; do
    where=${entry%%:*}:$(cut -d: -f2 <<<"$entry")
    command=$(cut -d: -f3- <<<"$entry")
    command=${command//"$version"/'${version}'}
    checked=$((checked + 1))
    [[ -n ${not_run[$command]+set} ]] && continue
    found=0
    while IFS= read -r line; do
        if [[ $line == "$command" || $line == "$command "* || $line == *'$('"$command)"* ]]; then
            found=1
            break
        fi
    done < <(grep -F -- "$command" <<<"$run_lines" || true)
    ((found)) || report "$where: no test runs: $command"
done < <(list_commands "${documents[@]}")
((checked > 0)) || report "no command found in ${documents[*]}"

# The release's files as the documents name them: of this version, or of none.
while IFS= read -r named; do
    report "names another version than $version: $named"
done < <(grep -HnoE 'binconv[-_][0-9]+\.[0-9]+\.[0-9]+' "${documents[@]}" | grep -vE "[-_]$version\$" || true)
exit $fail
