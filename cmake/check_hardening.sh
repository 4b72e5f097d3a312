#!/usr/bin/env bash
# Reads a Linux release binary and the tool's object files, and fails when any hardening is
# missing: the binary must be one static position-independent file (no interpreter, no shared
# library) with read-only relocations bound at start (RELRO, BIND_NOW) where the processor's C
# library allows a static-pie; the objects must call the stack protector and the checked
# (fortified) C functions, and each must carry the processor's control-flow protection (x86_64:
# IBT and SHSTK; aarch64: BTI and PAC).
# Usage: check_hardening.sh PROCESSOR BINARY OBJECT...   (readelf reads any processor's files)
set -euo pipefail
processor=$1 binary=$2
shift 2
fail() { echo "check_hardening: $*" >&2; exit 1; }
# CMake hands a target's objects over as one ";"-separated list.
objects=()
for list in "$@"; do
    IFS=';' read -r -a some <<<"$list"
    objects+=("${some[@]}")
done
((${#objects[@]} > 0)) || fail "no object files given"

header=$(readelf -h "$binary")
segments=$(readelf -l -W "$binary")
dynamic=$(readelf -d -W "$binary")
# What each processor's release can have: a static-pie where Debian 12's C library has its start
# file, and the control-flow protection that g++ 12 gives for it (none on 32-bit ARM, RISC-V and
# s390x, whose static binary is at a fixed address).
case $processor in
x86_64) pie=yes feature='x86 feature: IBT, SHSTK' ;;
aarch64) pie=yes feature='AArch64 feature: BTI, PAC' ;;
arm | riscv64 | s390x) pie=no feature= ;;
*) fail "no hardening known for $processor" ;;
esac
! grep -q 'INTERP' <<<"$segments" || fail "$binary asks for a dynamic loader: it is not static"
! grep -q '(NEEDED)' <<<"$dynamic" || fail "$binary needs shared libraries: it is not static"
grep -q 'GNU_RELRO' <<<"$segments" || fail "$binary has no RELRO segment"
if [[ $pie == yes ]]; then
    grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" || fail "$binary is not position-independent"
    grep -Eq '\(FLAGS\).*BIND_NOW' <<<"$dynamic" || fail "$binary is not bound now (-z now)"
    grep -Eq '\(FLAGS_1\).*PIE' <<<"$dynamic" || fail "$binary is not marked PIE"
else
    grep -Eq 'Type:[[:space:]]+EXEC' <<<"$header" || fail "$binary is not a static executable"
fi
protected=0 fortified=0
for object in "${objects[@]}"; do
    undefined=$(readelf -s -W "$object" | awk '$7 == "UND" { print $8 }')
    grep -qx '__stack_chk_fail' <<<"$undefined" && protected=$((protected + 1))
    # The checked forms: __memcpy_chk and its kind, and __open_2 and its kind for open's flags.
    grep -Ev '^__stack_chk_fail$' <<<"$undefined" | grep -Eqx '__[a-z0-9_]+(_chk|_2)' &&
        fortified=$((fortified + 1))
    [[ -z $feature ]] || readelf -n -W "$object" | grep -qF "$feature" || fail "$object lacks '$feature'"
done
((protected > 0)) || fail "no object calls the stack protector (-fstack-protector-strong)"
((fortified > 0)) || fail "no object calls a checked function (-D_FORTIFY_SOURCE)"
echo "check_hardening: $binary and ${#objects[@]} objects: static (pie: $pie), RELRO, ${feature:-no control-flow marking for $processor};" \
    "objects calling the stack protector: $protected, calling checked functions: $fortified"
