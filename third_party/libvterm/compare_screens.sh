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

# A run of replays into OUT within 600 s; says what went wrong.
replay() {
    local what="$1" out="$2" status=0
    shift 2
    timeout 600 ${emulator[@]+"${emulator[@]}"} "$@" >"$out" || status=$?
    if [ $status -eq 124 ]; then
        echo "$what did not finish within 600 s" >&2
    elif [ $status -ne 0 ]; then
        echo "$what failed with status $status" >&2
    fi
    return $status
}

failed=0 count=0
# compare "PIECES..." "ROWS COLS..." STREAM...: every stream at every size, cut
# every way, in one run of each screen_dump.
compare() {
    local pieces sizes args=() stream k size
    read -r -a pieces <<<"$1"
    read -r -a sizes <<<"$2"
    shift 2
    for stream in "$@"; do
        for ((k = 0; k < ${#sizes[@]}; k += 2)); do
            for size in "${pieces[@]}"; do
                args+=("${sizes[k]}" "${sizes[k + 1]}" "$size" "$stream")
                count=$((count + 1))
            done
        done
    done
    if ! replay "screen_dump" "$work/patched" "$dump" "${args[@]}" ||
        ! replay "the reference screen_dump" "$work/reference" "$reference" "${args[@]}"; then
        failed=1
        return
    fi
    if ! cmp -s "$work/patched" "$work/reference"; then
        # The replay of the first line that differs, and the lines from there.
        local line
        line="$(cmp "$work/patched" "$work/reference" | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)"
        head -n "$line" "$work/patched" | grep '^## ' | tail -n 1 | sed 's/^## //; s/$/: the screens differ/' >&2
        diff <(tail -n +"$line" "$work/patched") <(tail -n +"$line" "$work/reference") |
            head -n 10 >&2 || true
        failed=1
    fi
}

recorded=("$streams"/*.stream)
if [ ! -f "${recorded[0]}" ]; then
    echo "No streams in $streams" >&2
    exit 1
fi
# The console's size (6x10 font), the 4x6 font's, a screen of one column.
compare "0 13" "21 53 35 80 8 1" "${recorded[@]}"
mkdir "$work/random"
python3 "$streams/random_streams.py" 32 40 "$work/random"
compare "0 3" "21 53 4 9 1 1" "$work"/random/*.stream
[ $failed -eq 0 ] || exit 1
echo "The library and the series without its speed patches agree on $count replays"
