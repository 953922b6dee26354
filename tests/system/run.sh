#!/bin/bash
# The self-contained ARM programs on a real framebuffer in an emulated ARM
# system (tests/system/fb_test.py), each compared with the native picture of
# fb_reference built against the classic SDL 1.2 (build-classic, made by
# tests/classic/run.sh when it is not there):
#   armhf  build-bundles/dravilune-armhf/dravilune at 320x240 and at 640x480
#          with scale=auto;
#   armel  build-bundles/dravilune-gp2x-armel/dravilune at 320x240.
# The kernel and busybox packages are fetched once into build-fb.
# Usage: tests/system/run.sh [armhf|armel|all] [FB_TEST_ARGS...]   (default: all)
#   e.g. tests/system/run.sh armhf --display 640x480
#   or, for another program: tests/system/fb_test.py --program PROGRAM ...
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"

targets=(armhf armel)
case "${1:-}" in
armhf | armel)
    targets=("$1")
    shift
    ;;
all) shift ;;
esac

for tool in qemu-system-arm unshare; do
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
cmake --build "$classic" --target fb_reference -j2
classic_lib="$(find "$root/build-classic/prefix" -name libSDL-1.2.so.0 | head -n 1)"
if [ -z "$classic_lib" ]; then
    echo "build-classic/prefix holds no libSDL-1.2.so.0" >&2
    exit 1
fi

run() {
    local program="$1"
    shift
    if [ ! -f "$program" ]; then
        echo "No program at $program (packaging/make_bundles.sh makes it)" >&2
        exit 1
    fi
    bounded 300 "the framebuffer test of $program" "$here/fb_test.py" --program "$program" \
        --reference "$classic/tests/system/fb_reference" \
        --library-path "$(dirname "$classic_lib")" --work "$root/build-fb" "$@"
}

for target in "${targets[@]}"; do
    echo "== $target on the emulated framebuffer"
    started=$SECONDS
    case "$target" in
    armhf) run "$root/build-bundles/dravilune-armhf/dravilune" "$@" ;;
    armel)
        if [ $# -gt 0 ]; then
            run "$root/build-bundles/dravilune-gp2x-armel/dravilune" "$@"
        else
            run "$root/build-bundles/dravilune-gp2x-armel/dravilune" --display 320x240
        fi
        ;;
    esac
    echo "Framebuffer test ($target): $((SECONDS - started)) s"
done
