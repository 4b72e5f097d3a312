#!/usr/bin/env bash
# Builds the static libacl and libattr that the release links, for a processor whose Debian 12
# packages this machine cannot install: riscv64, which Debian 12 does not build, and armel and
# s390x, whose C library in bookworm is older than the x86_64 one that security updates brought,
# so multiarch refuses to put them beside it. They are built from Debian's own source packages
# (acl and attr of bookworm, with Debian's patches), fetched by apt-get with a sources list of
# this script's own, so that the machine's apt configuration is left as it is, and cross-compiled
# with Debian's cross compiler as Debian builds them (hardened, position-independent).
# Beside the archives it writes, for the notices, each library's Debian copyright file and the
# version it was built from: PREFIX/share/doc/<package>/{copyright,version}.
# Usage: build_target_libraries.sh TRIPLET PREFIX   (e.g. riscv64-linux-gnu build/target-riscv64)
set -euo pipefail
triplet=$1
prefix=$(realpath -m "$2")
fail() { echo "build_target_libraries: $*" >&2; exit 1; }
command -v "$triplet-gcc" >/dev/null || fail "no cross compiler $triplet-gcc"
[[ -f $prefix/lib/libacl.a && -f $prefix/lib/libattr.a ]] && exit 0

work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/sources"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$work/sources.list"
apt=(apt-get -q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
"${apt[@]}" update >"$work/apt.log" 2>&1 || fail "apt-get update: $(tail -n 5 "$work/apt.log")"

# attr first: acl's build includes its headers and links its library.
flags="-O2 -g0 -fPIE -fstack-protector-strong -D_FORTIFY_SOURCE=2 -ffile-prefix-map=$work=."
for source in attr acl; do
    (cd "$work/sources" && "${apt[@]}" source --download-only "$source") >>"$work/apt.log" 2>&1 ||
        fail "apt-get source $source: $(tail -n 5 "$work/apt.log")"
    dsc=$(ls "$work/sources/${source}_"*.dsc)
    dpkg-source -x "$dsc" "$work/$source" >/dev/null
    (
        cd "$work/$source"
        # Debian's patches change configure.ac, as Debian's own build does it regenerates configure.
        autoreconf -fi
        ./configure --host="$triplet" --prefix="$prefix" --enable-static --disable-shared \
            --disable-nls CFLAGS="$flags" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
        make -j2 install
    ) >"$work/$source.log" 2>&1 || fail "building $source: $(tail -n 20 "$work/$source.log")"
    package=lib${source}1-dev
    mkdir -p "$prefix/share/doc/$package"
    cp "$work/$source/debian/copyright" "$prefix/share/doc/$package/copyright"
    dpkg-parsechangelog -l "$work/$source/debian/changelog" -S Version \
        >"$prefix/share/doc/$package/version"
done
rm -rf "$work"
echo "build_target_libraries: libacl and libattr for $triplet in $prefix"
