#!/bin/bash
# The program and its whole unit and integration suite cross-built for ARM
# against Debian's SDL, SDL_image and libvterm of the architecture
# (tests/arm/sysroot.sh), the suite run under qemu with SDL's dummy video
# driver and the program's memory at the prompt measured, for each of:
#   armel  the handheld, under qemu-arm. Build folder build-arm/program,
#          libraries build-arm/sysroot (from build-arm/debs); also the SD card
#          bundle (tests/arm/bundle.sh) made and checked: build-arm/bundle and
#          build-arm/dravilune-arm.tar.gz.
#   arm64  under qemu-aarch64. Build folder build-arm64/program, libraries
#          build-arm64/sysroot (from build-arm64/debs); the stripped program
#          beside the shipped files, for the memory check: build-arm64/stage.
# Both build folders are configured with CMAKE_BUILD_TYPE=RelWithDebInfo and
# DRAVILUNE_ARM_SYSROOT set to their sysroot, through cmake/arm-linux-gnueabi.cmake
# and cmake/aarch64-linux-gnu.cmake.
# Usage: tests/arm/run.sh [armel|arm64|all] [CTEST_ARGS...]   (default: all)
# e.g. tests/arm/run.sh arm64 -R terminal
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"

arches=(armel arm64)
case "${1:-}" in
armel | arm64)
    arches=("$1")
    shift
    ;;
all) shift ;;
esac
ctest_args=("$@")

# No test may reach an X server: the dummy driver everywhere.
run_suite() {
    env -u DISPLAY SDL_VIDEODRIVER=dummy \
        ctest --test-dir "$1" --output-on-failure -j2 --timeout 300 ${ctest_args[@]+"${ctest_args[@]}"}
}

armel() {
    local out="$root/build-arm"
    local build="$out/program"
    local started=$SECONDS

    "$here/bundle.sh"
    cmake --build "$build" -j"$(nproc)"
    run_suite "$build"

    "$here/memory.sh" "$out/bundle/dravilune" "$out/sysroot" "$build/dravilune"

    # The bundle: the ARM program beside the shipped files.
    local fail=0
    local folder="$out/bundle/dravilune"
    local f
    for f in dravilune dravilune.ini background.png dravilune.gpe; do
        if [ ! -f "$folder/$f" ]; then
            echo "The bundle lacks $f" >&2
            fail=1
        fi
    done
    for f in dravilune.ini background.png; do
        cmp -s "$folder/$f" "$root/data/$f" || {
            echo "The bundle's $f differs from data/$f" >&2
            fail=1
        }
    done
    if ! readelf -h "$folder/dravilune" | grep -Eq 'Machine: +ARM$'; then
        echo "The bundled program is not an ARM program" >&2
        fail=1
    fi
    if readelf -d "$folder/dravilune" | grep -Eq 'R(UN)?PATH'; then
        echo "The bundled program keeps a library path of the build machine" >&2
        fail=1
    fi
    local packed expected
    packed="$(tar -tzf "$out/dravilune-arm.tar.gz" | sort | tr '\n' ' ')"
    expected="dravilune/ dravilune/background.png dravilune/dravilune dravilune/dravilune.gpe "
    expected+="dravilune/dravilune.ini "
    if [ "$packed" != "$expected" ]; then
        echo "The tarball holds: $packed" >&2
        fail=1
    fi

    # The launcher, started from elsewhere by its full path as the menu does,
    # runs the program in its own folder on its configuration. A stand-in
    # program records where and how it was started.
    local launch_dir
    launch_dir="$(mktemp -d)"
    mkdir "$launch_dir/card"
    cp -p "$folder/dravilune.gpe" "$launch_dir/card/"
    printf '#!/bin/sh\n{ pwd; echo "$@"; } > started\n' >"$launch_dir/card/dravilune"
    chmod +x "$launch_dir/card/dravilune"
    (cd / && bounded 60 "the launcher dravilune.gpe" "$launch_dir/card/dravilune.gpe") || fail=1
    if [ "$(cat "$launch_dir/card/started" 2>/dev/null)" != "$launch_dir/card"$'\n'"dravilune.ini" ]; then
        echo "The launcher did not start the program in its folder on dravilune.ini" >&2
        fail=1
    fi
    rm -rf "$launch_dir"

    if [ $fail -ne 0 ]; then
        exit 1
    fi
    echo "Bundle checked: $folder"
    echo "ARM step (armel): $((SECONDS - started)) s"
}

arm64() {
    local out="$root/build-arm64"
    local build="$out/program"
    local started=$SECONDS

    "$root/tools/install_deps.sh" arm
    "$here/sysroot.sh" arm64 "$out"
    cmake -S "$root" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
        -DDRAVILUNE_ARM_SYSROOT="$out/sysroot" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVILUNE_BENCH=OFF
    cmake --build "$build" -j"$(nproc)"
    run_suite "$build"

    if ! readelf -h "$build/dravilune" | grep -Eq 'Machine: +AArch64$'; then
        echo "$build/dravilune is not an AArch64 program" >&2
        exit 1
    fi

    # The program, stripped as when installed, beside the shipped
    # configuration, for the memory at the prompt.
    local stage="$out/stage"
    rm -rf "$stage"
    mkdir -p "$stage"
    aarch64-linux-gnu-strip -o "$stage/dravilune" "$build/dravilune"
    cp -p "$root/data/dravilune.ini" "$root/data/background.png" "$stage/"
    "$here/memory.sh" "$stage" "$out/sysroot" "$build/dravilune"
    echo "ARM step (arm64): $((SECONDS - started)) s"
}

for arch in "${arches[@]}"; do
    echo "== $arch"
    "$arch"
done
