#!/usr/bin/env bash
# Runs a conversion example in a folder of awkward names and checks what it promises: every .bin
# without a blank converted into <stem>.out with the data name <stem>, a name with a blank skipped
# with a message, data.binx left alone, and the status 1 then; 0 once every file converts.
# Usage: check_examples.sh convert-all.sh path/to/binconv [emulator]
#        check_examples.sh convert-all.bat path/to/binconv.exe wine
set -euo pipefail
script=$(realpath "$1")
tool_dir=$(dirname "$(realpath "$2")")
emulator=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
cd "$work/files"

fail() { echo "check_examples: $(basename "$script"): $*" >&2; exit 1; }

# A binary for another processor runs through its emulator, from a binconv on the PATH.
if [[ -n $emulator && $script == *.sh ]]; then
    mkdir "$work/bin"
    printf '#!/bin/sh\nexec %q %q "$@"\n' "$emulator" "$tool_dir/binconv" >"$work/bin/binconv"
    chmod +x "$work/bin/binconv"
    tool_dir=$work/bin
fi

run_example() {
    if [[ $script == *.bat ]]; then
        WINEPATH=$(winepath -w "$tool_dir") "$emulator" cmd /c "$(winepath -w "$script")" </dev/null
    else
        PATH=$tool_dir:$PATH sh "$script" </dev/null
    fi
}

# Each in-file: the source header 10 11 .. 16, then its own stem as the payload.
stems=(scene 'a&b' '100%' 'a^b' 'x!y' '(1)')
for stem in "${stems[@]}" 'my scene'; do
    printf '\x10\x11\x12\x13\x14\x15\x16%s' "$stem" >"$stem.bin"
done
printf 'not a .bin file' >data.binx

# The out-file for a stem, written out by hand from its layout.
expected() {
    local stem=$1 length=$((${#1}))
    printf '\x01%s' "$stem"
    head -c $((14 - length)) /dev/zero
    printf '\x0d\x00\x0d'
    printf "\\x$(printf %02x "$length")\\x00"
    printf '\x11\x12\x15\x16'
    head -c 97 /dev/zero
    cat "$stem.bin"
}

status=0
run_example >/dev/null 2>../err || status=$?
[[ $status -eq 1 ]] || fail "a skipped name must end with status 1, not $status"
grep -q "skipped 'my scene.bin'" ../err || fail "no message for 'my scene.bin': $(cat ../err)"
for stem in "${stems[@]}"; do
    [[ -f "$stem.out" ]] || fail "'$stem.bin' was not converted"
    cmp -s "$stem.out" <(expected "$stem") || fail "'$stem.out' differs from its expected bytes"
done
[[ $(cat data.binx) == 'not a .bin file' && ! -e data.out ]] || fail "data.binx was taken"
[[ ! -e 'my scene.out' && ! -e my.out ]] || fail "'my scene.bin' was converted"

# With every name an answer, every file converts and the status is 0.
rm -f -- *.out 'my scene.bin'
status=0
run_example >/dev/null 2>../err || status=$?
[[ $status -eq 0 ]] || fail "every file converted, yet the status is $status: $(cat ../err)"
for stem in "${stems[@]}"; do
    cmp -s "$stem.out" <(expected "$stem") || fail "'$stem.out' differs on the second run"
done
echo "check_examples: $(basename "$script"): ok"
