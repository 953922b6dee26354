#!/bin/bash
# The self-contained ARM programs on a real framebuffer in an emulated ARM
# system (tests/system/fb_test.py), each compared with the native picture of
# fb_reference built against the classic SDL 1.2 (build-classic, made by
# tests/classic/run.sh when it is not there):
#   armhf  build-bundles/dravilune-armhf/dravilune at 320x240, at 640x480
#          with scale=auto, on the portrait 240x320 and 480x640 with
#          rotate=auto (the picture turned a quarter), the bundle as it ships
#          with its fonts at 640x480 and 720x720 (80 and 90 columns of
#          Terminus 8x16 above the keyboard, read back in the PSF file's
#          glyphs; fb_test.py --fonts), and at 320x240 started
#          as from a menu, with no controlling terminal and no console
#          (fb_test.py --no-console), and at 640x480 with scale=auto booted
#          without the kernel's fb emulation, drawing through SDL's bare KMS
#          driver (fb_test.py --kms);
#   armel  build-bundles/dravilune-armel/dravilune at 320x240;
#   arm64  build-bundles/dravilune-arm64/dravilune at 640x480 with scale=auto
#          and as it ships with its fonts (at 640x480 alone), under
#          qemu-system-aarch64.
# For armhf, tests/system/pad_test.py then learns another pad made with uinput
# in the guest on the program's first run, and types words with it alone,
# making a second session and switching back with it alone between them, and
# tests/system/launcher_test.py starts each zip for the firmwares' menus
# (packaging/make_ports.py) as its menu does, in one boot at 640x480, taking
# PortMaster's screenshot (build-fb/port-screenshot.png, put into the port).
# The kernels and busybox packages are fetched once into build-fb.
# Usage: tests/system/run.sh [armhf|armel|arm64|all] [FB_TEST_ARGS...]   (default: all)
#   e.g. tests/system/run.sh armhf --display 640x480
#   or, for another program: tests/system/fb_test.py --program PROGRAM ...
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"

targets=(armhf armel arm64)
case "${1:-}" in
armhf | armel | arm64)
    targets=("$1")
    shift
    ;;
all) shift ;;
esac

for tool in qemu-system-arm qemu-system-aarch64 unshare; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed (tools/install_deps.sh test installs it)" >&2
        exit 1
    fi
done

classic="$root/build-classic/build"
if [ ! -f "$classic/CMakeCache.txt" ]; then
    echo "== the classic SDL build for the native pictures (tests/classic/run.sh, no tests)"
    CLASSIC_E2E=0 "$root/tests/classic/run.sh" -R '^$'
fi
# pkg-config finds the classic SDL should the build configure again.
PKG_CONFIG_PATH="$root/build-classic/pkgconfig" cmake --build "$classic" --target fb_reference -j2
classic_lib="$(find "$root/build-classic/prefix" -name libSDL-1.2.so.0 | head -n 1)"
if [ -z "$classic_lib" ]; then
    echo "build-classic/prefix holds no libSDL-1.2.so.0" >&2
    exit 1
fi

# run PROGRAM DISPLAY... -- FB_TEST_ARGS...: on the displays named, unless the
# arguments name their own.
run() {
    local program="$1" displays=()
    shift
    while [ "$1" != -- ]; do
        displays+=(--display "$1")
        shift
    done
    shift
    local arg
    for arg in "$@"; do
        case "$arg" in
        --display*) displays=() ;;
        esac
    done
    if [ ! -f "$program" ]; then
        echo "No program at $program (packaging/make_bundles.sh makes it)" >&2
        exit 1
    fi
    bounded 480 "the framebuffer test of $program" "$here/fb_test.py" --program "$program" \
        --reference "$classic/tests/system/fb_reference" \
        --library-path "$(dirname "$classic_lib")" --work "$root/build-fb" \
        ${displays[@]+"${displays[@]}"} "$@"
}

for target in "${targets[@]}"; do
    echo "== $target on the emulated framebuffer"
    started=$SECONDS
    case "$target" in
    armhf)
        run "$root/build-bundles/dravilune-armhf/dravilune" 320x240 640x480 240x320 480x640 -- --fonts "$@"
        run "$root/build-bundles/dravilune-armhf/dravilune" 320x240 -- --no-console --no-bare "$@"
        kms_started=$SECONDS
        run "$root/build-bundles/dravilune-armhf/dravilune" 640x480 -- --kms --no-bare "$@"
        echo "Bare KMS boot (armhf): $((SECONDS - kms_started)) s"
        ;;
    armel) run "$root/build-bundles/dravilune-armel/dravilune" 320x240 -- "$@" ;;
    arm64) run "$root/build-bundles/dravilune-arm64/dravilune" 640x480 -- --fonts --fonts-display 640x480 "$@" ;;
    esac
    if [ "$target" = armhf ]; then
        pad_started=$SECONDS
        bounded 300 "the pad test of the armhf program" "$here/pad_test.py" \
            --program "$root/build-bundles/dravilune-armhf/dravilune" --work "$root/build-fb"
        echo "Pad test (armhf): $((SECONDS - pad_started)) s"
        # The firmwares' zips started from stand-ins of their menus, in one
        # boot; PortMaster's screenshot is taken there and the port made again
        # with it.
        launchers_started=$SECONDS
        bounded 300 "the launchers' test" "$here/launcher_test.py" \
            --bundles "$root/build-bundles" --work "$root/build-fb" \
            --screenshot "$root/build-fb/port-screenshot.png"
        "$root/packaging/make_ports.py" --bundles "$root/build-bundles" \
            --screenshot "$root/build-fb/port-screenshot.png"
        echo "Launchers' test (armhf): $((SECONDS - launchers_started)) s"
    fi
    echo "Framebuffer test ($target): $((SECONDS - started)) s"
done
