#!/bin/bash
# The program and its whole unit and integration suite cross-built for ARM
# against Debian's SDL and SDL_image of the architecture (tests/arm/sysroot.sh)
# and the patched libvterm built with it, the suite run under qemu with SDL's dummy video
# driver and the program's memory at the prompt measured, for each of:
#   armel  the handheld, under qemu-arm. Build folder build-arm/program,
#          libraries build-arm/sysroot (from build-arm/debs).
#   arm64  under qemu-aarch64. Build folder build-arm64/program, libraries
#          build-arm64/sysroot (from build-arm64/debs).
# The stripped program beside the shipped files, for the memory check, is in
# build-arm/stage and build-arm64/stage. Both build folders are configured with
# CMAKE_BUILD_TYPE=RelWithDebInfo and DRAVILUNE_ARM_SYSROOT set to their
# sysroot, through cmake/arm-linux-gnueabi.cmake and cmake/aarch64-linux-gnu.cmake.
# And:
#   static the self-contained programs for armel, armhf and arm64 and their SD
#          card bundles (packaging/make_bundles.sh, build-bundles/): each program
#          statically linked and started to its prompt under qemu with no
#          sysroot (tests/arm/static_test.py) and as a Wayland client of a
#          headless sway (tests/sdl/wayland.sh), its memory at the prompt, the
#          bundles' files and launchers, the zips for the firmwares' menus
#          (tests/packaging/ports_test.py); and, while the suites build, the
#          sysroot script run twice at once in two fresh build folders
#          (tests/arm/sysroot_twice.sh).
# Usage: tests/arm/run.sh [armel|arm64|static|all] [CTEST_ARGS...]   (default: all)
# e.g. tests/arm/run.sh arm64 -R terminal
# ARM_JOBS=N compiles the suites with N jobs (default: one per core).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
jobs="${ARM_JOBS:-$(nproc)}"

arches=(armel arm64 static)
case "${1:-}" in
armel | arm64 | static)
    arches=("$1")
    shift
    ;;
all) shift ;;
esac
ctest_args=("$@")

# No test may reach an X server: the dummy driver everywhere.
run_suite() {
    env -u DISPLAY SDL_VIDEODRIVER=dummy \
        ctest --test-dir "$1" --output-on-failure -j"${DRAVILUNE_TEST_JOBS:-2}" --timeout 300 ${ctest_args[@]+"${ctest_args[@]}"}
}

# The program with the suite for ARCH in OUT/program, on OUT/sysroot, through
# the toolchain file of TRIPLET; then the memory at the prompt of the stripped
# program in OUT/stage.
suite() {
    local arch="$1" out="$2" triplet="$3" machine="$4"
    local build="$out/program"
    local started=$SECONDS

    "$root/tools/install_deps.sh" arm
    "$here/sysroot.sh" "$arch" "$out"
    cmake -S "$root" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$triplet.cmake" \
        -DDRAVILUNE_ARM_SYSROOT="$out/sysroot" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVILUNE_BENCH=OFF
    cmake --build "$build" -j"$jobs"
    run_suite "$build"

    if ! readelf -h "$build/dravilune" | grep -Eq "Machine: +$machine\$"; then
        echo "$build/dravilune is not an $machine program" >&2
        exit 1
    fi

    # The program, stripped as when installed, beside the shipped
    # configuration, for the memory at the prompt.
    local stage="$out/stage"
    rm -rf "$stage"
    mkdir -p "$stage"
    "$triplet-strip" -o "$stage/dravilune" "$build/dravilune"
    cp -p "$root/data/dravilune.ini" "$root/data/background.png" "$stage/"
    "$here/memory.sh" "$stage" "$out/sysroot" "$build/dravilune"
    echo "ARM step ($arch): $((SECONDS - started)) s"
}

armel() {
    suite armel "$root/build-arm" arm-linux-gnueabi ARM
}

arm64() {
    suite arm64 "$root/build-arm64" aarch64-linux-gnu AArch64
}

# The launcher LAUNCHER of a bundle, started from elsewhere by its full path
# as a menu does, with a stand-in program that records where and how it was
# started and ends with status 3; ENV... are set for the launcher.
# Prints what the stand-in recorded; fails unless the status came back.
try_launcher() {
    local launcher="$1" dir
    shift
    dir="$(mktemp -d)"
    mkdir "$dir/card"
    cp -p "$launcher" "$dir/card/"
    printf '#!/bin/sh\n{ pwd; echo "$@"; echo "$SDL_VIDEODRIVER $SDL_FBDEV"; } > started\nexit 3\n' \
        >"$dir/card/dravilune"
    chmod +x "$dir/card/dravilune"
    local status=0
    (cd / && bounded 60 "the launcher $(basename "$launcher")" \
        env -u SDL_VIDEODRIVER -u SDL_FBDEV "$@" "$dir/card/$(basename "$launcher")") || status=$?
    sed "s|^$dir/card\$|CARD|" "$dir/card/started" 2>/dev/null || true
    echo "status $status"
    rm -rf "$dir"
}

# The console's fonts and their licences every bundle carries (packaging/fonts.sh).
bundle_fonts=(fonts/Uni2-Terminus12x6.psf fonts/Uni2-Terminus16.psf fonts/Uni2-Terminus20x10.psf
    fonts/Uni2-Terminus24x12.psf fonts/Uni2-Terminus28x14.psf fonts/Uni2-Terminus32x16.psf fonts/unifont.psf
    fonts/Uni2-TerminusBold16.psf fonts/Uni2-TerminusBold20x10.psf fonts/Uni2-TerminusBold24x12.psf
    fonts/Uni2-TerminusBold28x14.psf fonts/Uni2-TerminusBold32x16.psf
    licenses/console-setup.copyright licenses/console-setup-fonts.copyright licenses/xfonts-unifont.copyright)

static() {
    local started=$SECONDS fail=0
    "$root/packaging/make_bundles.sh" armel armhf arm64
    bounded 600 "the static programs under qemu" "$here/static_test.py" \
        "$root/build-arm/static/program/dravilune" "$root/build-armhf/static/program/dravilune" \
        "$root/build-arm64/static/program/dravilune"
    # Each as a Wayland client of a headless sway, under qemu with no sysroot;
    # the arm64 one also as PortMaster's port starts it where sway holds the
    # display, from the zip.
    # The virtual pointer of the SDL stage (tests/sdl/run.sh) clicks its
    # keyboard where it is built.
    local build emulator port pointer=-
    [ ! -x "$root/build-sdl/virtual_pointer" ] || pointer="$root/build-sdl/virtual_pointer"
    for build in build-arm:qemu-arm: build-armhf:qemu-arm: \
        build-arm64:qemu-aarch64:build-bundles/dravilune-portmaster.zip; do
        IFS=: read -r build emulator port <<<"$build"
        bounded 150 "$build's static program under sway" "$root/tests/sdl/wayland.sh" - "$pointer" \
            "$root/$build/static/program/dravilune" - "$emulator" ${port:+"$root/$port"}
    done

    local bundles="$root/build-bundles"
    local name build folder f launcher packed expected env_set
    for name in dravilune-armel:build-arm:dravilune.sh dravilune-armhf:build-armhf:dravilune.sh \
        dravilune-arm64:build-arm64:dravilune.sh; do
        IFS=: read -r name build launcher <<<"$name"
        folder="$bundles/$name"
        echo "== $name: $(stat -c %s "$folder/dravilune") bytes stripped"
        "$here/memory.sh" "$folder" - "$root/$build/static/program/dravilune"
        for f in dravilune.ini background.png; do
            cmp -s "$folder/$f" "$root/data/$f" || {
                echo "$name's $f differs from data/$f" >&2
                fail=1
            }
        done
        packed="$(tar -tzf "$bundles/$name.tar.gz" | sort | tr '\n' ' ')"
        expected="$(printf '%s\n' "$name/" "$name/background.png" "$name/dravilune" \
            "$name/$launcher" "$name/dravilune.ini" "$name/fonts/" "$name/licenses/" \
            "${bundle_fonts[@]/#/$name/}" | sort | tr '\n' ' ')"
        if [ "$packed" != "$expected" ]; then
            echo "$name.tar.gz holds: $packed" >&2
            fail=1
        fi
    done

    # The launcher runs the program in its own folder on its configuration,
    # picks the framebuffer only where nothing else is named, and passes the
    # program's status on; the three bundles share it.
    local got
    local case want
    for case in "|CARD,dravilune.ini,fbcon /dev/fb0,status 3" \
        "SDL_VIDEODRIVER=dummy SDL_FBDEV=/dev/fb1|CARD,dravilune.ini,dummy /dev/fb1,status 3"; do
        IFS='|' read -r env_set want <<<"$case"
        # shellcheck disable=SC2086
        got="$(try_launcher "$bundles/dravilune-armhf/dravilune.sh" $env_set | paste -sd, -)"
        if [ "$got" != "$want" ]; then
            echo "dravilune.sh with '$env_set': $got, not $want" >&2
            fail=1
        fi
    done
    for name in dravilune-armel dravilune-arm64; do
        cmp -s "$bundles/dravilune-armhf/dravilune.sh" "$bundles/$name/dravilune.sh" || {
            echo "The $name bundle's dravilune.sh differs from the armhf one's" >&2
            fail=1
        }
    done

    # The zips for the firmwares' menus: their files, PortMaster's port.json
    # and each launcher with a stand-in program (tests/packaging/ports_test.py).
    "$root/tests/packaging/ports_test.py" "$bundles" || fail=1

    if ! reap_within "$twice_pid" 1200 "the sysroot script twice at once"; then
        cat "$twice_log" >&2
        fail=1
    fi
    if [ $fail -ne 0 ]; then
        exit 1
    fi
    echo "Static programs and bundles checked: $bundles"
    echo "ARM step (static): $((SECONDS - started)) s"
}

# The sysroot script twice at once mostly waits for its downloads: it runs
# while the suites build.
twice_pid=""
twice_log="$root/build-arm/sysroot-twice.log"
if [[ " ${arches[*]} " == *" static "* ]]; then
    mkdir -p "$root/build-arm"
    "$here/sysroot_twice.sh" >"$twice_log" 2>&1 &
    twice_pid=$!
fi

for arch in "${arches[@]}"; do
    echo "== $arch"
    "$arch"
done
