# Shared by the tests: a scratch folder, a 12-byte in-file (source header 10 11 12 13 14 15 16,
# payload "PAYLD") and the out-file that binconv writes from it with the data name NAME.
set -euo pipefail
cd "${AUTOPKGTEST_TMP:?run by autopkgtest}"
printf '\x10\x11\x12\x13\x14\x15\x16PAYLD' >in.bin
{
    printf '\x01NAME'; head -c 10 /dev/zero
    printf '\x0d\x00\x0d\x05\x00\x11\x12\x15\x16'; head -c 97 /dev/zero
    cat in.bin
} >expected.bin
