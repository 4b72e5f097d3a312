#!/usr/bin/env bash
# Builds the committed source twice, in two folders of different names, and checks that the Linux
# binaries (x86_64 and aarch64), the Windows .exe, the web page and every package (the .deb files
# included) come out the same bit for bit. The first build may take its objects from the compiler
# cache, which other folders' builds filled; the second compiles every one itself, so that what is
# compared is always two compilations in two folders.
# Usage: cmake/check_reproducible.sh
set -euo pipefail
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {
    local dir=$1
    mkdir -p "$dir"
    git -C "$root" archive HEAD | tar -x -C "$dir"
    (
        cd "$dir"
        cmake --preset web -DBUILD_TESTING=OFF >/dev/null
        NODE_PATH=/usr/share/nodejs cmake --build --preset web >/dev/null
        cmake --preset release >/dev/null
        cmake --build --preset release >/dev/null
        (cd build/release && cpack >/dev/null)
        cmake --preset windows -DBUILD_TESTING=OFF >/dev/null
        cmake --build --preset windows >/dev/null
        (cd build/windows && cpack >/dev/null)
        cmake --preset linux-aarch64 -DBUILD_TESTING=OFF >/dev/null
        cmake --build --preset linux-aarch64 >/dev/null
        (cd build/linux-aarch64 && cpack >/dev/null)
    )
}

build "$work/first"
CCACHE_DISABLE=true build "$work/second-folder/deeper"
status=0
for file in build/release/binconv build/windows/binconv.exe build/linux-aarch64/binconv \
    build/web/binconv.html build/release/packages/binconv-*-linux-x86_64.tar.gz \
    build/windows/packages/binconv-*-windows-x86_64.zip \
    build/linux-aarch64/packages/binconv-*-linux-aarch64.tar.gz \
    build/release/packages/binconv_*_amd64.deb build/linux-aarch64/packages/binconv_*_arm64.deb; do
    first=$(cd "$work/first" && echo $file)
    second=$(cd "$work/second-folder/deeper" && echo $file)
    if cmp -s "$work/first/$first" "$work/second-folder/deeper/$second"; then
        echo "reproducible: $first"
    else
        echo "differs between the two builds: $first" >&2
        status=1
    fi
done
exit $status
