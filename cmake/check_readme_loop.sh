#!/usr/bin/env bash
# Runs the README's conversion script in a scratch folder and checks what it promises: names with
# blanks are skipped with a message, a failed conversion ends the loop, and the status says so.
# Usage: check_readme_loop.sh README.md path/to/binconv
set -euo pipefail
readme=$(realpath "$1")
tool_dir=$(dirname "$(realpath "$2")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n '/^#!\/bin\/sh$/,/^```$/p' "$readme" | sed '$d' >"$work/convert-all.sh"
grep -q 'binconv' "$work/convert-all.sh" || { echo "no script found in $readme" >&2; exit 1; }
cd "$work"
mkdir files && cd files
printf 'x is no in-file' >x
printf '0123456789' >'x y.bin'
printf 'ABCDEFGHIJ' >a.bin

status=0
PATH=$tool_dir:$PATH sh ../convert-all.sh 2>../err || status=$?
fail() { echo "README loop: $*" >&2; exit 1; }
[[ $status -ne 0 ]] || fail "a skipped name must end with a non-zero status"
[[ $(cat x) == 'x is no in-file' ]] || fail "'x' was changed"
[[ -f a.out && $(wc -c <a.out) -eq 131 ]] || fail "a.bin was not converted"
grep -q "skipped 'x y.bin'" ../err || fail "no message for 'x y.bin': $(cat ../err)"

# A conversion that fails ends the loop with a non-zero status.
rm -f a.out 'x y.bin'
printf 'short' >0.bin
status=0
PATH=$tool_dir:$PATH sh ../convert-all.sh 2>../err || status=$?
[[ $status -ne 0 ]] || fail "a failed conversion must end with a non-zero status"
[[ ! -e a.out ]] || fail "the loop went on after a failure"
echo "README loop: ok"
