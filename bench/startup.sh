#!/usr/bin/env bash
# Compares converting a 65,536-byte in-file with copying it by cp: instructions executed
# (callgrind counts them exactly, whatever else the machine does) and peak resident memory.
# Usage: bench/startup.sh [path to binconv]   (default: builds and uses the release build)
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in valgrind /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: needs $tool (apt-get install valgrind time)" >&2; exit 1; }
done

binconv=${1:-}
if [[ -z $binconv ]]; then
    cmake --workflow --preset release >/dev/null
    binconv=$PWD/build/release/binconv
fi
binconv=$(realpath "$binconv")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 65536 /dev/urandom >in.bin
answers='in.bin NAME out.bin'

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

peak_kib() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\).*/\1/p'
}

binconv_count=$(instructions "$binconv" <<<"$answers")
cp_count=$(instructions cp in.bin copy.bin)
binconv_peak=$(peak_kib "$binconv" <<<"$answers")
cp_peak=$(peak_kib cp in.bin copy.bin)

printf '%-10s %14s %14s\n' "" instructions "peak KiB"
printf '%-10s %14s %14s\n' binconv "$binconv_count" "$binconv_peak"
printf '%-10s %14s %14s\n' cp "$cp_count" "$cp_peak"
awk -v a="$binconv_count" -v b="$cp_count" -v m="$binconv_peak" -v n="$cp_peak" \
    'BEGIN { printf "ratio      %14.3f %14.3f\n", a / b, m / n }'
