#!/bin/bash
# Lays out what goes onto a handheld's SD card, from the self-contained
# programs (packaging/make_static.sh and packaging/make_gp2x.sh, built first),
# in build-bundles/:
#   dravilune-gp2x/    the program for the GP2X itself (Linux 2.4, the old ARM
#                      ABI), dravilune.ini, background.png and dravilune.gpe,
#                      the launcher for the GP2X's menu
#   dravilune-armel/   the program, dravilune.ini, background.png and
#   dravilune-armhf/   dravilune.sh, the launcher for a firmware's
#   dravilune-arm64/   applications or ports folder
# each also packed as build-bundles/<folder>.tar.gz, each with the console's
# fonts in fonts/ and their licences in licenses/ (packaging/fonts.sh). The
# programs are stripped.
# Once the armhf or the arm64 bundle is made and both are there,
# packaging/make_ports.py makes the zips for the firmwares' own menus
# (PortMaster, MinUI, Onion, muOS, Knulli) beside them.
# Usage: packaging/make_bundles.sh [gp2x|armel|armhf|arm64]...   (default: all four)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
out="$root/build-bundles"

kinds=("$@")
if [ ${#kinds[@]} -eq 0 ]; then
    kinds=(gp2x armel armhf arm64)
fi
static=()
for kind in "${kinds[@]}"; do
    case "$kind" in
    gp2x) ;;
    armel | armhf | arm64) static+=("$kind") ;;
    *)
        echo "Usage: $0 [gp2x|armel|armhf|arm64]..." >&2
        exit 2
        ;;
    esac
done
if [ ${#static[@]} -gt 0 ]; then
    "$here/make_static.sh" "${static[@]}"
fi

fonts="$("$here/fonts.sh")"

# bundle NAME PROGRAM STRIP LAUNCHER
bundle() {
    local name="$1" program="$root/$2" strip="$3" launcher="$4"
    local folder="$out/$name"
    rm -rf "$folder" "$out/$name.tar.gz"
    mkdir -p "$folder"
    "$strip" -o "$folder/dravilune" "$program"
    cp -p "$root/data/dravilune.ini" "$root/data/background.png" "$folder/"
    chmod 644 "$folder/dravilune.ini" "$folder/background.png"
    cp -p "$root/data/$launcher" "$folder/"
    cp -rp "$fonts/fonts" "$fonts/licenses" "$folder/"
    chmod 755 "$folder/dravilune" "$folder/$launcher"
    tar -C "$out" --owner=0 --group=0 --numeric-owner -czf "$out/$name.tar.gz" "$name"
    echo "$out/$name ($(stat -c %s "$folder/dravilune") bytes stripped), $out/$name.tar.gz"
}

mkdir -p "$out"
for kind in "${kinds[@]}"; do
    case "$kind" in
    gp2x)
        "$here/make_gp2x.sh"
        bundle dravilune-gp2x build-gp2x/program/dravilune llvm-strip-14 dravilune.gpe
        ;;
    armel) bundle dravilune-armel build-arm/static/program/dravilune arm-linux-gnueabi-strip dravilune.sh ;;
    armhf) bundle dravilune-armhf build-armhf/static/program/dravilune arm-linux-gnueabihf-strip dravilune.sh ;;
    arm64) bundle dravilune-arm64 build-arm64/static/program/dravilune aarch64-linux-gnu-strip dravilune.sh ;;
    esac
done
if [[ " ${kinds[*]} " == *" armhf "* || " ${kinds[*]} " == *" arm64 "* ]] &&
    [ -f "$out/dravilune-armhf/dravilune" ] && [ -f "$out/dravilune-arm64/dravilune" ]; then
    "$here/make_ports.py" --bundles "$out"
fi
