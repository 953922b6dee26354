#!/bin/bash
# Starts the ARM program of a folder (the bundle, or the program beside the
# shipped dravilune.ini and background.png) on that configuration under qemu
# with SDL's dummy video driver, waits for the shell's prompt to settle, and
# reports the memory the program holds resident: the pages of the emulated
# address space (below 4 GiB) counted from the qemu process's smaps, leaving out
# qemu's own code and translation buffers. The glyph tables of the console
# emulation, which the prompt does not touch, are counted on top in full, their
# size read from the symbols of PROGRAM (the same program before it was
# stripped). Fails above the budget: the handheld's 8 MiB for an ARM (armel)
# program, 9 MiB for an AArch64 one. A self-contained (static) program runs
# with no sysroot: SYSROOT is then "-".
# Usage: tests/arm/memory.sh FOLDER SYSROOT|- PROGRAM
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$here/../../tools/bounded.sh"
bundle="$(cd "$1" && pwd)"
sysroot=""
if [ "$2" != - ]; then
    sysroot="$(cd "$2" && pwd)"
fi
program="$3"

# qemu-arm places a 32-bit program below 4 GiB by itself; qemu-aarch64 is told
# to keep the whole guest address space there (-R), so that the same pages
# tell the program's memory from qemu's. Debian's arm64 builds of SDL and the
# libraries it loads hold about 1 MiB more than the armel ones at the prompt
# (64-bit pointers to relocate, larger code): 8140-8290 kB in all, measured.
machine="$(readelf -h "$bundle/dravilune" | sed -n 's/^ *Machine: *//p')"
case "$machine" in
ARM) triplet=arm-linux-gnueabi qemu=(qemu-arm) budget_kb=8192 ;;
AArch64) triplet=aarch64-linux-gnu qemu=(qemu-aarch64 -R 0x100000000) budget_kb=9216 ;;
*)
    echo "$bundle/dravilune is not an ARM program (machine: $machine)" >&2
    exit 1
    ;;
esac

# Bytes of the tables of every glyph by code point.
table_bytes=0
tables=0
while read -r _ size _ name; do
    if [[ "$name" =~ ^unicode_(6x10|4x6)_(code_points|glyphs)$ ]]; then
        table_bytes=$((table_bytes + 16#$size))
        tables=$((tables + 1))
    fi
done < <("$triplet-nm" -S -C "$program")
if [ $tables -ne 4 ]; then
    echo "The four glyph tables are not among the symbols of $program" >&2
    exit 1
fi
table_kb=$(((table_bytes + 1023) / 1024))

if [ -n "$sysroot" ]; then
    library_path="$sysroot/usr/lib/$triplet:$sysroot/lib/$triplet"
    library_path+=":$sysroot/usr/lib/$triplet/pulseaudio"
    qemu+=(-L "/usr/$triplet" -E LD_LIBRARY_PATH="$library_path")
elif readelf -l "$bundle/dravilune" | grep -q INTERP; then
    echo "$bundle/dravilune asks for a program loader: it needs a sysroot" >&2
    exit 1
fi

run_dir="$(mktemp -d)"
cp -rp "$bundle"/* "$run_dir/"
(cd "$run_dir" && exec env -u DISPLAY SDL_VIDEODRIVER=dummy \
    "${qemu[@]}" ./dravilune dravilune.ini </dev/null >"$run_dir/out.log" 2>&1) &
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

# Ends the program with SIGTERM, and with SIGKILL and a failure when it is
# still there 10 s later.
stop() {
    local status=$?
    kill "$pid" 2>/dev/null || true
    local reaped=0
    reap_within "$pid" 10 "the ARM program after SIGTERM" || reaped=$?
    if [ $reaped -eq 124 ]; then
        status=1
    fi
    rm -rf "$run_dir"
    exit $status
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
    echo "${qemu[0]} did not place the program below 4 GiB; cannot tell its pages apart" >&2
    exit 1
fi

read -r total anon files <<<"$reading"
qemu_total="$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")"
echo "Resident at the prompt: $total kB ($anon kB anonymous, $files kB of files);" \
    "the whole ${qemu[0]} process: $qemu_total kB"
echo "With the glyph tables by code point ($table_bytes bytes) counted in full:" \
    "$((total + table_kb)) kB"
if [ $((total + table_kb)) -gt $budget_kb ]; then
    echo "Over the budget of $budget_kb kB" >&2
    exit 1
fi
