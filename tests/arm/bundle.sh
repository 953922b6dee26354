#!/bin/bash
# Cross-builds the program for the handheld's ARM processor and lays out what
# goes onto its SD card: the folder build-arm/bundle/dravilune (program,
# dravilune.ini, background.png, the menu launcher dravilune.gpe), and the same
# folder packed as build-arm/dravilune-arm.tar.gz.
# Extra arguments go to the configure step, e.g. -DCMAKE_BUILD_TYPE=Release.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build-arm"
build="$out/program"
bundle="$out/bundle"
tarball="$out/dravilune-arm.tar.gz"

"$root/tools/install_deps.sh" arm
"$here/sysroot.sh" armel "$out"

cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/arm-linux-gnueabi.cmake" \
    -DDRAVILUNE_ARM_SYSROOT="$out/sysroot" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVILUNE_BENCH=OFF "$@"
cmake --build "$build" -j"$(nproc)" --target dravilune

rm -rf "$bundle"
cmake --install "$build" --prefix "$bundle" --strip
tar -C "$bundle" --owner=0 --group=0 --numeric-owner -czf "$tarball" dravilune
echo "For the SD card: $bundle/dravilune, or unpack $tarball there"
