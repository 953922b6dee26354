#!/bin/bash
# tests/arm/sysroot.sh run twice at once, for the same architecture in two
# fresh build folders (build-sysroot-twice/one and /two), as two clones'
# tests would: both must succeed with the same packages, SDL among them.
# Usage: tests/arm/sysroot_twice.sh [ARCH]   (default: armel)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
arch="${1:-armel}"
case "$arch" in
armel) triplet=arm-linux-gnueabi ;;
armhf) triplet=arm-linux-gnueabihf ;;
arm64) triplet=aarch64-linux-gnu ;;
*)
    echo "Usage: $0 [armel|armhf|arm64]" >&2
    exit 2
    ;;
esac
out="$root/build-sysroot-twice"
rm -rf "$out"
mkdir -p "$out"

pids=()
for name in one two; do
    "$here/sysroot.sh" "$arch" "$out/$name" >"$out/$name.log" 2>&1 &
    pids+=($!)
done
fail=0
for i in 0 1; do
    name=$([ $i -eq 0 ] && echo one || echo two)
    status=0
    reap_within "${pids[$i]}" 900 "sysroot.sh $arch in $out/$name" || status=$?
    if [ $status -ne 0 ]; then
        cat "$out/$name.log" >&2
        echo "sysroot.sh $arch in $out/$name failed (status $status)" >&2
        fail=1
    elif [ ! -e "$out/$name/sysroot/usr/lib/$triplet/libSDL-1.2.so.0" ]; then
        echo "sysroot.sh $arch in $out/$name made no libSDL-1.2.so.0" >&2
        fail=1
    fi
done
if [ $fail -eq 0 ] && ! cmp -s "$out/one/debs/packages.list" "$out/two/debs/packages.list"; then
    diff "$out/one/debs/packages.list" "$out/two/debs/packages.list" >&2 || true
    echo "The two runs took different packages" >&2
    fail=1
fi
[ $fail -eq 0 ] || exit 1
echo "sysroot.sh $arch twice at once: both made $(tail -n +2 "$out/one/debs/packages.list" |
    wc -l) packages"
rm -rf "$out"
