#!/usr/bin/env bash
# The out-file's bytes do not depend on the processor: a table of answers and in-files, each run
# through every given binconv (another processor's under its qemu-user emulator, found from the
# binary's ELF header), and every out-file compared byte for byte with the first binary's, the
# x86_64 one. The in-files' payload lengths put different bytes in each byte of the little-endian
# length field, and reach the 65,536-byte limit, so that a big-endian machine (s390x) writing its
# own byte order, or a 32-bit one (ARM) cutting a length short, differs.
# Usage: check_out_file_bytes.sh X86_64-BINCONV OTHER-BINCONV...
set -euo pipefail
fail() { echo "check_out_file_bytes: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

emulator_for() {
    case $(readelf -h "$1" | sed -n 's/^ *Machine: *//p') in
    *X86-64) echo "" ;;
    AArch64) echo qemu-aarch64-static ;;
    ARM) echo "qemu-arm-static -cpu arm1176" ;;
    RISC-V) echo qemu-riscv64-static ;;
    "IBM S/390") echo qemu-s390x-static ;;
    *) fail "$1: no emulator known for its processor" ;;
    esac
}

# name | payload bytes after the 7-byte source header | data name given
cases=(
    "empty|0|E"
    "one byte|1|ONE"
    "length with two bytes set|258|TWO"
    "length 0x1234|4660|Scene_01"
    "just under the limit|65535|under"
    "at the limit|65536|limit"
    "over the limit: cut to 65,536|70000|over"
    "a data name over 14 bytes, cut|300|ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
)
# The in-files: a source header of seven distinct bytes, then a payload whose every byte differs
# from its neighbours, so that a byte out of place shows.
printf '\x00\x01\x7f\x80\xfe\xff abcdefghi\n' >"$work/payload"
for _ in {1..13}; do
    cat "$work/payload" "$work/payload" >"$work/payload.twice"
    mv "$work/payload.twice" "$work/payload"
done
in_file() { # BYTES FILE
    {
        printf '\x10\x11\x12\x13\x14\x15\x16'
        head -c "$1" "$work/payload"
    } >"$2"
}

reference=$(realpath "$1")
for binary in "$@"; do
    binary=$(realpath "$binary")
    label=$(basename "$(dirname "$binary")")
    emulator=$(emulator_for "$binary")
    for entry in "${cases[@]}"; do
        IFS='|' read -r name bytes data <<<"$entry"
        dir=$work/$label/${name//[^A-Za-z0-9]/_}
        mkdir -p "$dir"
        in_file "$bytes" "$dir/in.bin"
        (cd "$dir" && echo "in.bin $data out.bin" | $emulator "$binary" >/dev/null 2>stderr.txt) ||
            fail "$label, $name: binconv failed: $(cat "$dir/stderr.txt")"
        if [[ $binary != "$reference" ]]; then
            reference_dir=$work/$(basename "$(dirname "$reference")")/${name//[^A-Za-z0-9]/_}
            cmp "$reference_dir/out.bin" "$dir/out.bin" ||
                fail "$label, $name: the out-file differs from the x86_64 one"
            cmp -s "$reference_dir/stderr.txt" "$dir/stderr.txt" ||
                fail "$label, $name: its messages differ from the x86_64 ones: $(cat "$dir/stderr.txt")"
        fi
    done
    if [[ $binary == "$reference" ]]; then
        echo "check_out_file_bytes: $label: the x86_64 out-files, which the others are compared with"
    else
        echo "check_out_file_bytes: $label ($(readelf -h "$binary" | sed -n 's/^ *Machine: *//p')): every out-file ${emulator:+under $emulator }the same as the x86_64 one"
    fi
done
