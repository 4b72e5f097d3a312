#!/usr/bin/env bash
# Runs binconv.exe under wine on a console, as a Windows user meets it: wine's standard streams on
# a pseudo-terminal that tmux draws, so that the screen is read as a person would read it, and keys
# are typed once the text before them shows. One case per run:
#   typed     a name typed at the console that no code page holds, the tool alone on its console:
#             it says where the out-file went, with its full path, and waits for a key
#   message   a message naming a file shown on the console as typed, then the wait after a failure
#   echo      answers piped from cmd's echo in code pages 437 and 850; no wait under cmd, a pipe
#             or with the answers from a file
#   dropped   binconv-batch.exe given files as Explorer gives those dropped onto it, names that
#             cmd would cut or change included, and a folder; it waits for a key at the end
#   codepage  convert-all.bat in a cmd session leaves the console's code page as it found it
# Usage: check_windows_console.sh CASE path/to/binconv.exe path/to/examples
set -euo pipefail
case_name=$1
tool=$(realpath "$2")
examples=$(realpath "$3")
work=$(mktemp -d)
export LANG=C.UTF-8
tmux_() { tmux -u -S "$work/tmux" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/files"
cd "$work/files"

fail() {
    echo "check_windows_console: $case_name: $*" >&2
    echo "--- the screen:" >&2
    tmux_ capture-pane -p -t test >&2 || true
    exit 1
}

# Starts the command in a shell on a fresh terminal; the shell says how the command ended and
# stays, so that the screen can still be read.
start() {
    tmux_ new-session -d -s test -x 150 -y 40 \
        "cd '$work/files' && $1; echo \"[status \$?]\"; sleep 600"
}

screen() { tmux_ capture-pane -p -t test; }

# The screen as one line: wine's console breaks a long line at the window's edge itself, and
# a blank there is kept.
joined_screen() { tmux_ capture-pane -p -N -t test | tr -d '\n'; }

# Waits until the text shows on the screen, or fails at a deadline 30 seconds on.
wait_for() {
    local deadline=$((SECONDS + 30))
    until screen | grep -qF -- "$1"; do
        ((SECONDS < deadline)) || fail "'$1' never showed"
        sleep 0.1
    done
}

# Types the text and Enter.
type_line() {
    tmux_ send-keys -t test -l -- "$1"
    tmux_ send-keys -t test Enter
}

# The tool is still running, and the screen asks for a key; the key ends it with the status.
expect_wait_then_status() {
    wait_for 'Press any key to close this window.'
    sleep 1
    ! screen | grep -qF '[status' || fail "the tool ended without waiting for a key"
    tmux_ send-keys -t test -l x
    wait_for "[status $1]"
}

windows_path() { winepath -w "$1"; }

# An in-file: the source header 10 11 .. 16, then the given payload.
make_in_file() { printf '\x10\x11\x12\x13\x14\x15\x16%s' "$2" >"$1"; }

# The out-file for an in-file and a data name, written out by hand from its layout.
expected() {
    local in_file=$1 name=$2 payload
    payload=$(($(wc -c <"$in_file") - 7))
    printf '\x01%s' "$name"
    head -c $((14 - $(printf %s "$name" | wc -c))) /dev/zero
    printf '\x0d\x00\x0d'
    printf "\\x$(printf %02x "$payload")\\x00"
    head -c 7 "$in_file" | tail -c 6 | head -c 2
    head -c 7 "$in_file" | tail -c 2
    head -c 97 /dev/zero
    cat "$in_file"
}

converted() { cmp -s "$3" <(expected "$1" "$2") || fail "'$3' is not '$1' converted with '$2'"; }

case $case_name in
typed)
    make_in_file 日本.bin nihon
    start "wine '$(windows_path "$tool")'"
    wait_for 'Input In-File Name:'
    type_line 日本.bin
    wait_for 'Input Data Name   :'
    type_line 日本
    wait_for 'Input Out FileName:'
    type_line 日本.out
    expect_wait_then_status 0
    converted 日本.bin 日本 日本.out
    # Started from Explorer it works in its own folder: it says where the out-file went.
    joined_screen | grep -qF "The out-file was written as '$(windows_path 日本.out)'." ||
        fail "the full path of the out-file was not shown"
    written=$(screen | grep -n 'The out-file was written as' | cut -d: -f1)
    waited=$(screen | grep -n 'Press any key' | cut -d: -f1)
    ((written < waited)) || fail "the full path was not shown before the wait"

    ;;
message)
    start "wine '$(windows_path "$tool")'"
    wait_for 'Input In-File Name:'
    type_line nocafé.bin
    wait_for "binconv: cannot open in-file 'nocafé.bin': "
    expect_wait_then_status 1
    ;;
echo)
    make_in_file café.bin cafe
    make_in_file über.bin uber
    make_in_file Øre.bin ore
    make_in_file in.bin in
    printf 'in.bin N file.out\r\n' >answers.txt
    start "WINEPATH='$(windows_path "$(dirname "$tool")")' wine cmd"
    wait_for '>'
    # In code page 850, unlike 437, Ø has a byte of its own: the code page is the console's.
    type_line 'chcp 437'
    type_line 'echo café.bin N café.out| binconv.exe'
    type_line 'echo über.bin N über.out| binconv.exe'
    type_line 'chcp 850'
    type_line 'echo Øre.bin N Øre.out| binconv.exe'
    type_line 'echo über.bin N über850.out| binconv.exe'
    # Typed at cmd's prompt: cmd shares the console.
    type_line 'binconv.exe'
    wait_for 'Input In-File Name:'
    type_line 'in.bin N typed.out'
    type_line 'echo done %errorlevel%'
    wait_for 'done 0'
    ! screen | grep -qF 'Press any key' || fail "the tool waited for a key under cmd"
    converted café.bin N café.out
    converted über.bin N über.out
    converted Øre.bin N Øre.out
    converted über.bin N über850.out
    converted in.bin N typed.out
    # Alone on its console, but with its answers from a file: nobody is at the window.
    tmux_ kill-session -t test
    start "wine '$(windows_path "$tool")' <answers.txt"
    wait_for '[status 0]'
    ! screen | grep -qF 'Press any key' || fail "the tool waited for a key with its answers from a file"
    converted in.bin N file.out
    ;;
dropped)
    mkdir 'my folder' sub
    # Not 100%.bin: wine's cmd drops a lone % from its command line, where Windows' keeps it.
    stems=(café 'x!y' '(1)' '%OS%' 'a&b' 'a,b;c=d' 'e^f')
    for stem in "${stems[@]}"; do make_in_file "$stem.bin" "$stem"; done
    make_in_file 'my folder/日本.bin' nihon
    # Explorer starts the program itself, with the full names: no cmd cuts or changes them.
    dropped=()
    for name in "${stems[@]/%/.bin}" 'my folder/日本.bin' sub; do
        dropped+=("'$(windows_path "$name")'")
    done
    start "wine '$(windows_path "$(dirname "$tool")/binconv-batch.exe")' ${dropped[*]}"
    wait_for 'Press any key'
    for name in "${stems[@]/%/.bin}" 'my folder/日本.bin'; do
        from=$(windows_path "$name")
        joined_screen | grep -qF "converted '$from' into '${from%.bin}.out'" ||
            fail "no line for '$name'"
    done
    joined_screen | grep -qF "binconv-batch: cannot open in-file '$(windows_path sub)': it is a folder" ||
        fail "no line for the folder"
    sleep 1
    ! screen | grep -qF '[status' || fail "the window did not wait for a key"
    tmux_ send-keys -t test -l x
    wait_for '[status 1]'
    for stem in "${stems[@]}"; do converted "$stem.bin" "$stem" "$stem.out"; done
    converted 'my folder/日本.bin' 日本 'my folder/日本.out'
    [[ ! -e sub.out ]] || fail "'sub.out' was written"
    ;;
codepage)
    make_in_file café.bin cafe
    make_in_file 日本.bin nihon
    start "WINEPATH='$(windows_path "$(dirname "$tool")")' wine cmd"
    wait_for '>'
    type_line "$(windows_path "$examples/convert-all.bat")"
    type_line 'echo done %errorlevel%'
    wait_for 'done 0'
    type_line chcp
    wait_for 'Active code page: 437'
    converted café.bin café café.out
    converted 日本.bin 日本 日本.out
    ;;
*)
    echo "check_windows_console: no case '$case_name'" >&2
    exit 2
    ;;
esac
echo "check_windows_console: $case_name: ok"
