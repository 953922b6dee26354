#!/bin/bash
# Starts the ARM program of a bundle on its shipped configuration under qemu-arm
# with SDL's dummy video driver, waits for the shell's prompt to settle, and
# reports the memory the program holds resident: the pages of the emulated
# address space (below 4 GiB, where qemu-arm places a 32-bit program) counted
# from the qemu process's smaps, leaving out qemu's own code and translation
# buffers. Fails above the budget of the handheld, 8 MiB.
# Usage: tests/arm/memory.sh BUNDLE_FOLDER SYSROOT
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$here/../../tools/bounded.sh"
bundle="$(cd "$1" && pwd)"
sysroot="$(cd "$2" && pwd)"
budget_kb=8192

library_path="$sysroot/usr/lib/arm-linux-gnueabi:$sysroot/lib/arm-linux-gnueabi"
library_path+=":$sysroot/usr/lib/arm-linux-gnueabi/pulseaudio"

run_dir="$(mktemp -d)"
cp -p "$bundle"/* "$run_dir/"
(cd "$run_dir" && exec env -u DISPLAY SDL_VIDEODRIVER=dummy \
    qemu-arm -L /usr/arm-linux-gnueabi -E LD_LIBRARY_PATH="$library_path" \
    ./dravilune dravilune.ini </dev/null >"$run_dir/out.log" 2>&1) &
pid=$!

# Prints "total anonymous files" in kB for the emulated address space.
guest_rss() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / {
             split($1, range, "-")
             guest = length(range[1]) <= 8 && length(range[2]) <= 8
             file = $6 != ""
             next
         }
         /^Rss:/ && guest { total += $2; if (file) files += $2; else anon += $2 }
         END { printf "%d %d %d\n", total, anon, files }' "/proc/$pid/smaps"
}

stop() {
    kill "$pid" 2>/dev/null || true
    reap_within "$pid" 60 "the ARM program after SIGTERM" || true
    rm -rf "$run_dir"
}
trap stop EXIT

# The shell started, then three equal readings in a row.
previous=""
same=0
reading=""
for _ in $(seq 150); do
    sleep 0.2
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "The program ended before its prompt:" >&2
        cat "$run_dir/out.log" >&2
        exit 1
    fi
    pgrep -P "$pid" >/dev/null || continue
    reading="$(guest_rss)"
    if [ "$reading" = "$previous" ]; then
        same=$((same + 1))
        [ $same -lt 3 ] || break
    else
        same=0
    fi
    previous="$reading"
done
if [ $same -lt 3 ]; then
    echo "The program's memory did not settle at the prompt" >&2
    exit 1
fi

# The program itself must lie in the range counted.
if ! awk -v exe="$run_dir/dravilune" '$6 == exe { split($1, r, "-"); if (length(r[1]) <= 8) found = 1 }
        END { exit !found }' "/proc/$pid/maps"; then
    echo "qemu-arm did not place the program below 4 GiB; cannot tell its pages apart" >&2
    exit 1
fi

read -r total anon files <<<"$reading"
qemu_total="$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")"
echo "Resident at the prompt: $total kB ($anon kB anonymous, $files kB of files);" \
    "the whole qemu-arm process: $qemu_total kB"
if [ "$total" -gt $budget_kb ]; then
    echo "Over the budget of $budget_kb kB" >&2
    exit 1
fi
