#!/bin/sh
# Converts every .bin file in the current folder into <stem>.out, with the data name <stem>.
# A name that holds a blank cannot be an answer: it is skipped, with a message that shows its
# control characters as '?', so that no name can act on the terminal; so is a file named only
# ".bin". Ends with status 0 when every file was converted, 1 otherwise.
status=0
# "*.bin" leaves out names that start with a dot; one that is only the extension has no stem.
if [ -f .bin ]; then
    echo "skipped '.bin': its name has nothing before .bin to name the out-file by" >&2
    status=1
fi
for f in *.bin; do
    [ -f "$f" ] || continue
    case $f in
    *[[:space:]]*)
        shown=$(printf '%s' "$f" | LC_ALL=C tr '\000-\037\177' '[?*]')
        echo "skipped '$shown': a name with blanks cannot be an answer" >&2
        status=1
        continue
        ;;
    esac
    printf '%s %s %s\n' "$f" "${f%.bin}" "${f%.bin}.out" | binconv >/dev/null || status=1
done
exit $status
