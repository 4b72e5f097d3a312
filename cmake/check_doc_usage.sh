#!/usr/bin/env bash
# Runs the README's usage commands, as they are written there, with the built tool on the PATH in
# a fresh folder, and checks what each gives: the piped conversion's prompts and out-file, and a
# file whose name holds a blank converted through a link.
# Usage: check_doc_usage.sh BINCONV [emulator]
set -euo pipefail
tool=$(realpath "$1")
emulator=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_doc_usage: $*" >&2; exit 1; }

# The tool on the PATH as "binconv", started through the emulator where there is one.
mkdir "$work/bin"
if [[ -n $emulator ]]; then
    printf '#!/bin/sh\nexec %s %s "$@"\n' "$emulator" "$tool" >"$work/bin/binconv"
    chmod +x "$work/bin/binconv"
else
    ln -s "$tool" "$work/bin/binconv"
fi
export PATH="$work/bin:$PATH"
cd "$work"

# A 12-byte in-file, source header 10 11 12 13 14 15 16 and payload "PAYLD", and the out-file
# that it gives with the data name SCENE.
printf '\x10\x11\x12\x13\x14\x15\x16PAYLD' >scene.bin
{
    printf '\x01SCENE'; head -c 9 /dev/zero
    printf '\x0d\x00\x0d\x05\x00\x11\x12\x15\x16'; head -c 97 /dev/zero
    cat scene.bin
} >expected.out

prompts=$(printf 'scene.bin SCENE scene.out\n' | binconv) || fail "the piped conversion failed"
[[ $prompts == $'Input In-File Name:\nInput Data Name   :\nInput Out FileName:' ]] ||
    fail "the piped conversion printed: $prompts"
cmp -s scene.out expected.out || fail "the piped conversion wrote another out-file"

# A name with a blank, converted through a link without one.
cp scene.bin 'my scene.bin'
ln -s 'my scene.bin' my-scene.bin
printf 'my-scene.bin SCENE my-scene.out\n' | binconv >/dev/null
mv my-scene.out 'my scene.out'
rm my-scene.bin
cmp -s 'my scene.out' expected.out || fail "the name with a blank gave another out-file"
[[ ! -e my-scene.bin && ! -e my-scene.out && -f 'my scene.bin' ]] ||
    fail "the link or the out-file's first name is left, or the in-file is gone"
echo "check_doc_usage: ok"
