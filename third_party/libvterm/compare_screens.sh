#!/bin/bash
# Replays every recorded stream of STREAMS (*.stream) through screen_dump built
# on the library and on the series without its speed patches, at the console's
# size and at two others, whole and cut into small pieces, and fails naming the
# stream and the first place where the two differ.
# Usage: third_party/libvterm/compare_screens.sh STREAMS DUMP REFERENCE [EMULATOR ARGS...]
set -euo pipefail

[ $# -ge 3 ] || {
    echo "usage: $0 STREAMS DUMP REFERENCE [EMULATOR ARGS...]" >&2
    exit 2
}
streams="$1" dump="$2" reference="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One replay into OUT within 120 s; says what went wrong.
replay() {
    local what="$1" out="$2" status=0
    shift 2
    timeout 120 "$@" >"$out" || status=$?
    if [ $status -eq 124 ]; then
        echo "$what: screen_dump did not finish within 120 s" >&2
    elif [ $status -ne 0 ]; then
        echo "$what: screen_dump failed with status $status" >&2
    fi
    return $status
}

failed=0 count=0
for stream in "$streams"/*.stream; do
    name="$(basename "$stream" .stream)"
    # The console's size (6x10 font), the 4x6 font's, a screen of one column.
    for size in "21 53" "35 80" "8 1"; do
        for pieces in 0 13; do
            count=$((count + 1))
            read -r rows cols <<<"$size"
            what="$name at $rows x $cols, pieces $pieces"
            if ! replay "$what" "$work/patched" "$@" "$dump" "$rows" "$cols" "$pieces" "$stream" ||
                ! replay "$what, the reference" "$work/reference" "$@" "$reference" "$rows" "$cols" \
                    "$pieces" "$stream"; then
                failed=1
                continue
            fi
            if ! cmp -s "$work/patched" "$work/reference"; then
                echo "$what: the screens differ (patched <, reference >):" >&2
                diff "$work/patched" "$work/reference" | head -n 10 >&2 || true
                failed=1
            fi
        done
    done
done
if [ $count -eq 0 ]; then
    echo "No streams in $streams" >&2
    exit 1
fi
[ $failed -eq 0 ] || exit 1
echo "The library and the series without its speed patches agree on $count replays"
