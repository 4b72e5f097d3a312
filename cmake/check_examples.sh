#!/usr/bin/env bash
# Runs a conversion example in a folder of awkward names and checks what it promises: every .bin
# without a blank converted into <stem>.out with the data name <stem>, a name with a blank and one
# with no stem (.bin) skipped with a message, data.binx left alone, and the status 1 then; 0 once
# every file converts.
# The batch file runs on a console, as a user runs it (wine's standard streams on a
# pseudo-terminal), from a package beside its binconv.exe; then with binconv.exe only on the
# PATH, and with it nowhere.
# Usage: check_examples.sh convert-all.sh path/to/binconv [emulator]
#        check_examples.sh convert-all.bat path/to/binconv.exe wine
set -euo pipefail
script=$(realpath "$1")
tool=$(realpath "$2")
tool_dir=$(dirname "$tool")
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

# The batch file as a package holds it: in examples/, binconv.exe one folder up.
if [[ $script == *.bat ]]; then
    mkdir -p "$work/package/examples" "$work/alone/examples"
    cp "$tool" "$work/package/binconv.exe"
    cp "$script" "$work/package/examples/"
    cp "$script" "$work/alone/examples/"
    script=$work/package/examples/$(basename "$script")
fi

# Runs the example; its messages go to ../err. The batch file runs on a console, with the given
# folder on the PATH.
run_example() {
    if [[ $script == *.bat ]]; then
        # An empty WINEPATH would take the system's own folders off the PATH.
        local command
        printf -v command '%q cmd /c %q 2>../err' "$emulator" "$(winepath -w "${1:-$script}")"
        [[ -z ${2:-} ]] || printf -v command 'WINEPATH=%q %s' "$2" "$command"
        local status=0
        LANG=C.UTF-8 script -qec "$command" /dev/null </dev/null >/dev/null || status=$?
        # Under wine, cmd now and then cannot start a binconv.exe that is there; the example is
        # run again then, which converts the same files into the same out-files.
        if grep -q 'binconv.exe.* as an internal or external command' ../err; then
            status=0
            LANG=C.UTF-8 script -qec "$command" /dev/null </dev/null >/dev/null || status=$?
        fi
        return $status
    else
        PATH=$tool_dir:$PATH sh "$script" </dev/null >/dev/null 2>../err
    fi
}

# Each in-file: the source header 10 11 .. 16, then its own stem as the payload.
stems=(scene 'a&b' '100%' 'a^b' 'x!y' '(1)' café 日本 😀)
for stem in "${stems[@]}" 'my scene'; do
    printf '\x10\x11\x12\x13\x14\x15\x16%s' "$stem" >"$stem.bin"
done
printf 'not a .bin file' >data.binx
# Nothing before its extension: no stem to name the out-file and the data by.
printf '\x10\x11\x12\x13\x14\x15\x16' >.bin
# A name with a blank and control characters, which Windows does not allow: its message must not
# act on the terminal.
hostile=$'bad \e]2;x\a\r.bin'
[[ $script == *.sh ]] && printf '\x10\x11\x12\x13\x14\x15\x16' >"$hostile"

# The out-file for a stem, written out by hand from its layout.
expected() {
    local stem=$1 length
    length=$(printf %s "$stem" | wc -c)
    printf '\x01%s' "$stem"
    head -c $((14 - length)) /dev/zero
    printf '\x0d\x00\x0d'
    printf "\\x$(printf %02x "$length")\\x00"
    printf '\x11\x12\x15\x16'
    head -c 97 /dev/zero
    cat "$stem.bin"
}

status=0
run_example || status=$?
[[ $status -eq 1 ]] || fail "a skipped name must end with status 1, not $status"
grep -q "skipped 'my scene.bin'" ../err || fail "no message for 'my scene.bin': $(cat ../err)"
grep -q "skipped '.bin': its name has nothing before .bin" ../err ||
    fail "no message for '.bin': $(cat ../err)"
! grep -q "binconv:" ../err || fail "a name reached the tool that it cannot convert: $(cat ../err)"
[[ ! -e .out ]] || fail "'.bin' was converted"
if [[ $script == *.sh ]]; then
    grep -q "skipped 'bad ?]2;x??.bin'" ../err || fail "no safe message for a hostile name: $(cat -v ../err)"
    ! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f]' ../err || fail "a name acts on the terminal: $(cat -v ../err)"
fi
for stem in "${stems[@]}"; do
    [[ -f "$stem.out" ]] || fail "'$stem.bin' was not converted: $(cat ../err)"
    cmp -s "$stem.out" <(expected "$stem") || fail "'$stem.out' differs from its expected bytes"
done
[[ $(cat data.binx) == 'not a .bin file' && ! -e data.out ]] || fail "data.binx was taken"
[[ ! -e 'my scene.out' && ! -e my.out ]] || fail "'my scene.bin' was converted"

# With every name an answer, every file converts and the status is 0.
rm -f -- *.out 'my scene.bin' "$hostile" .bin
status=0
run_example || status=$?
[[ $status -eq 0 ]] || fail "every file converted, yet the status is $status: $(cat ../err)"
for stem in "${stems[@]}"; do
    cmp -s "$stem.out" <(expected "$stem") || fail "'$stem.out' differs on the second run"
done

if [[ $script == *.bat ]]; then
    # Not in a package: the binconv.exe on the PATH, else one line saying where it looked.
    alone=$work/alone/examples/$(basename "$script")
    rm -f -- *.out
    status=0
    run_example "$alone" "$(winepath -w "$tool_dir")" || status=$?
    [[ $status -eq 0 && -f scene.out ]] || fail "binconv.exe on the PATH was not used: $(cat ../err)"
    rm -f -- *.out
    status=0
    run_example "$alone" || status=$?
    looked="binconv.exe is neither in \"$(winepath -w "$work/alone")\" nor on the PATH"
    [[ $status -eq 1 && $(tr -d '\r' <../err) == "$looked" ]] ||
        fail "without binconv.exe: status $status, $(cat ../err)"
    [[ ! -e scene.out ]] || fail "a file was converted without binconv.exe"
fi
echo "check_examples: $(basename "$script"): ok"
