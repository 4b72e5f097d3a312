#!/usr/bin/env bash
# Compares binconv-batch over 500 in-files of 64 KiB with one cp of the same files followed by
# one `sync -f` of the folder, which is what a copying process pays for the same durability:
# wall time (median of three runs of each) and their ratio, and the flush calls binconv-batch
# makes (strace -c). The files live in a folder on the disk the build runs on, since what a flush
# costs depends on that disk.
# Usage: bench/batch.sh [path to binconv-batch]   (default: builds and uses the release build)
set -euo pipefail
cd "$(dirname "$0")/.."

files=500
command -v strace >/dev/null || { echo "bench: needs strace (apt-get install strace)" >&2; exit 1; }

batch=${1:-}
if [[ -z $batch ]]; then
    cmake --workflow --preset release >/dev/null
    batch=$PWD/build/release/binconv-batch
fi
batch=$(realpath "$batch")

mkdir -p build
work=$(mktemp -d "$PWD/build/bench-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/copy"
for ((i = 0; i < files; i++)); do
    head -c 65536 /dev/urandom >"$work/in/f$i.bin"
done
sync -f "$work"

# Seconds that the command takes, as a decimal; its output is dropped.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() {
    sort -n | sed -n 2p
}

run_batch() {
    rm -f "$work"/in/*.out
    sync -f "$work"
    seconds "$batch" "$work"/in/*.bin
}

run_copy() {
    rm -f "$work"/copy/*
    sync -f "$work"
    seconds sh -c 'cp "$1"/*.bin "$2"/ && sync -f "$2"' sh "$work/in" "$work/copy"
}

batch_time=$(for _ in 1 2 3; do run_batch; done | median)
copy_time=$(for _ in 1 2 3; do run_copy; done | median)
rm -f "$work"/in/*.out
flushes=$(strace -f -c -e trace=fsync,fdatasync,syncfs,sync_file_range,sync -o "$work/strace" \
              "$batch" "$work"/in/*.bin >/dev/null && awk '$NF ~ /sync/ { n += $4 } END { print n + 0 }' "$work/strace")

printf '%-22s %10s\n' "" seconds
printf '%-22s %10s\n' "binconv-batch" "$batch_time"
printf '%-22s %10s\n' "cp + sync -f" "$copy_time"
awk -v a="$batch_time" -v b="$copy_time" 'BEGIN { printf "%-22s %10.2f\n", "ratio", a / b }'
printf '%-22s %10s\n' "flush calls ($files files)" "$flushes"
