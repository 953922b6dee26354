#!/bin/bash
# Lays out what goes onto a handheld's SD card, from the self-contained
# programs (packaging/make_static.sh, built first), in build-bundles/:
#   dravilune-gp2x-armel/  the program, dravilune.ini, background.png and
#                          dravilune.gpe, the launcher for the original's menu
#   dravilune-armhf/       the program, dravilune.ini, background.png and
#   dravilune-arm64/       dravilune.sh, the launcher for a firmware's
#                          applications or ports folder
# each also packed as build-bundles/<folder>.tar.gz. The programs are stripped.
# Usage: packaging/make_bundles.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
out="$root/build-bundles"

"$here/make_static.sh" armel armhf arm64

# bundle NAME BUILD_FOLDER TRIPLET LAUNCHER
bundle() {
    local name="$1" program="$root/$2/static/program/dravilune" triplet="$3" launcher="$4"
    local folder="$out/$name"
    rm -rf "$folder" "$out/$name.tar.gz"
    mkdir -p "$folder"
    "$triplet-strip" -o "$folder/dravilune" "$program"
    cp -p "$root/data/dravilune.ini" "$root/data/background.png" "$folder/"
    chmod 644 "$folder/dravilune.ini" "$folder/background.png"
    cp -p "$root/data/$launcher" "$folder/"
    chmod 755 "$folder/dravilune" "$folder/$launcher"
    tar -C "$out" --owner=0 --group=0 --numeric-owner -czf "$out/$name.tar.gz" "$name"
    echo "$out/$name ($(stat -c %s "$folder/dravilune") bytes stripped), $out/$name.tar.gz"
}

mkdir -p "$out"
bundle dravilune-gp2x-armel build-arm arm-linux-gnueabi dravilune.gpe
bundle dravilune-armhf build-armhf arm-linux-gnueabihf dravilune.sh
bundle dravilune-arm64 build-arm64 aarch64-linux-gnu dravilune.sh
