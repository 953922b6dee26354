#!/bin/bash
# Replays every recorded stream of STREAMS (*.stream), and streams of random
# pieces that STREAMS/random_streams.py writes, through screen_dump built on the
# library and on the series without its speed patches: the recorded ones at the
# console's size and at two others, whole and cut into small pieces, the random
# ones at sizes down to one cell. Fails naming the stream and the first place
# where the two differ.
# Usage: third_party/libvterm/compare_screens.sh STREAMS DUMP REFERENCE [EMULATOR ARGS...]
set -euo pipefail

[ $# -ge 3 ] || {
    echo "usage: $0 STREAMS DUMP REFERENCE [EMULATOR ARGS...]" >&2
    exit 2
}
streams="$1" dump="$2" reference="$3"
shift 3
emulator=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One replay into OUT within 120 s; says what went wrong.
replay() {
    local what="$1" out="$2" status=0
    shift 2
    timeout 120 ${emulator[@]+"${emulator[@]}"} "$@" >"$out" || status=$?
    if [ $status -eq 124 ]; then
        echo "$what: screen_dump did not finish within 120 s" >&2
    elif [ $status -ne 0 ]; then
        echo "$what: screen_dump failed with status $status" >&2
    fi
    return $status
}

failed=0 count=0
# compare STREAM PIECES... -- ROWS COLS... : every size, every way of cutting.
compare() {
    local stream="$1" name pieces=() size rows cols what
    name="$(basename "$stream" .stream)"
    shift
    while [ "$1" != -- ]; do
        pieces+=("$1")
        shift
    done
    shift
    while [ $# -ge 2 ]; do
        rows="$1" cols="$2"
        shift 2
        for size in "${pieces[@]}"; do
            count=$((count + 1))
            what="$name at $rows x $cols, pieces $size"
            if ! replay "$what" "$work/patched" "$dump" "$rows" "$cols" "$size" "$stream" ||
                ! replay "$what, the reference" "$work/reference" "$reference" "$rows" "$cols" \
                    "$size" "$stream"; then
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
}

recorded=0
for stream in "$streams"/*.stream; do
    [ -f "$stream" ] || continue
    recorded=$((recorded + 1))
    # The console's size (6x10 font), the 4x6 font's, a screen of one column.
    compare "$stream" 0 13 -- 21 53 35 80 8 1
done
if [ $recorded -eq 0 ]; then
    echo "No streams in $streams" >&2
    exit 1
fi
mkdir "$work/random"
python3 "$streams/random_streams.py" 32 40 "$work/random"
for stream in "$work"/random/*.stream; do
    compare "$stream" 0 3 -- 21 53 4 9 1 1
done
[ $failed -eq 0 ] || exit 1
echo "The library and the series without its speed patches agree on $count replays"
