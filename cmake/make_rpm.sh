#!/usr/bin/env bash
# Makes the RPM package of a release from its static Linux tarball, with rpmbuild and the spec
# file cmake/binconv.spec, reproducibly (the times of SOURCE_DATE_EPOCH, no build host), and checks
# it with rpmlint, which must report no error; its warnings are printed.
# Usage: cmake/make_rpm.sh binconv-<version>-linux-<processor>.tar.gz [folder]
#        (default folder: the tarball's; the package is binconv-<version>-1.<processor>.rpm)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tarball=$(realpath "$1")
out=$(realpath "${2:-$(dirname "$tarball")}")
name=$(basename "$tarball" .tar.gz)
version=${name#binconv-}; version=${version%%-*}
processor=${name##*-}
fail() { echo "make_rpm: $name: $*" >&2; exit 1; }
[[ -n ${SOURCE_DATE_EPOCH:-} ]] || fail "SOURCE_DATE_EPOCH is not set: the package would carry today's time"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/SOURCES"
cp "$tarball" "$work/SOURCES/"
rpmbuild -bb --nodeps --target "$processor" \
    --define "_topdir $work" --define "binconv_version $version" \
    --define "binconv_processor $processor" \
    --define "_buildhost reproducible" --define "use_source_date_epoch_as_buildtime 1" \
    --define "clamp_mtime_to_source_date_epoch 1" --define "_rpmfilename %%{NAME}-%%{VERSION}-%%{RELEASE}.%%{ARCH}.rpm" \
    "$here/binconv.spec" >"$work/rpmbuild.log" 2>&1 || fail "rpmbuild failed: $(tail -n 30 "$work/rpmbuild.log")"
rpm=$work/RPMS/binconv-$version-1.$processor.rpm
[[ -f $rpm ]] || fail "rpmbuild made no $(basename "$rpm"): $(ls -R "$work/RPMS")"
# Each deliberate choice that rpmlint would call an error is filtered in binconv.rpmlintrc, with why.
rpmlint -r "$here/binconv.rpmlintrc" "$rpm" >"$work/rpmlint.txt" 2>&1 ||
    fail "rpmlint: $(cat "$work/rpmlint.txt")"
grep ' W: ' "$work/rpmlint.txt" || true
cp "$rpm" "$out/"
echo "make_rpm: $out/$(basename "$rpm")"
