#!/bin/bash
# Our patches to the classic SDL 1.2 (third_party/sdl/patches), tested on this
# machine: the patched source built for the host as the GP2X's build has it
# (-DSDL_JOYSTICK_GP2X=1, the framebuffer and dummy video drivers, the Linux
# joystick) and with the bare KMS driver of the other ARM programs, once per
# build folder and again only when the tree's stamp or the options change, and
# tests/sdl/sdl_patches_test.cpp linked statically against it and libdrm. The
# test stands in for /dev/mem, the framebuffer, a DRM card, an evdev keyboard
# and a joystick device by wrapping open, ioctl, read and stat at link time
# (-Wl,--wrap), so the library is built as the device's is, with no hook for
# the test; it runs in a session of its own (setsid), with no controlling
# terminal and nothing on standard input, as a program started from a menu.
# The same source is built a second time with the Wayland driver
# (--enable-video-wayland), shared and without the bare KMS driver, once too,
# and tests/sdl/wayland.sh runs tests/sdl/wayland_client.cpp, linked against
# it, under a headless sway; tests/sdl/stand_in.sh runs it against a stand-in
# compositor (tests/sdl/stand_in_compositor.c).
# Build folder: build-sdl (sdl/ the build, prefix/ the library, libdrm/
# Debian's libdrm-dev, the test; wayland-sdl/ and wayland-prefix/ the second
# build).
# Usage: tests/sdl/run.sh [GTEST_ARGS...]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../../tools/private_apt.sh
. "$root/tools/private_apt.sh"
out="$root/build-sdl"
sdl="$out/sdl"
prefix="$out/prefix"
jobs="${SDL_TEST_JOBS:-4}"

"$root/tools/install_deps.sh" static
sdl_source="$("$root/third_party/sdl/fetch.sh")"

# libdrm's headers and static library for the bare KMS driver: Debian's
# libdrm-dev of this machine's architecture, fetched once into build-sdl.
host_arch="$(dpkg --print-architecture)"
libdrm="$out/libdrm"
if [ ! -f "$libdrm/lib/libdrm.a" ]; then
    private_apt_init "$out/apt" "$host_arch"
    rm -rf "$libdrm"
    mkdir -p "$libdrm/debs"
    (cd "$libdrm/debs" && papt_download "$out/apt" libdrm-dev) || {
        echo "Debian's libdrm-dev for $host_arch could not be downloaded" >&2
        exit 1
    }
    dpkg -x "$(printf '%s\n' "$libdrm"/debs/libdrm-dev_*.deb | sort -V | tail -n 1)" "$libdrm/unpacked"
    mkdir -p "$libdrm/lib"
    cp "$(find "$libdrm/unpacked/usr/lib" -name libdrm.a | head -n 1)" "$libdrm/lib/libdrm.a"
fi
libdrm_options=(LIBDRM_CFLAGS="-I$libdrm/unpacked/usr/include -I$libdrm/unpacked/usr/include/libdrm"
    LIBDRM_LIBS="-L$libdrm/lib -ldrm")

# What the GP2X's build is configured with, for the host.
sdl_options=(--disable-shared --enable-static --disable-rpath
    --enable-video --enable-video-fbcon --enable-video-kmsdrm --enable-video-dummy --enable-input-events
    --enable-joystick --enable-events --enable-threads --enable-pthreads --enable-timers
    --disable-audio --disable-cdrom --disable-loadso --disable-sdl-dlopen
    --disable-video-x11 --disable-dga --disable-video-dga --disable-video-nanox
    --disable-video-directfb --disable-video-ps2gs --disable-video-ps3 --disable-video-ggi
    --disable-video-svga --disable-video-vgl --disable-video-wscons --disable-video-aalib
    --disable-video-caca --disable-video-qtopia --disable-video-picogui --disable-video-opengl
    --disable-osmesa-shared --disable-input-tslib --disable-pth --disable-screensaver)
sdl_cflags=(-O1 -g -DSDL_JOYSTICK_GP2X=1)

# build_sdl FOLDER PREFIX WHAT [OPTIONS...]: the patched source configured
# with sdl_options and OPTIONS and built into FOLDER, installed into PREFIX;
# again only when the tree's stamp or the options change.
build_sdl() {
    local dir="$1" pre="$2" what="$3"
    shift 3
    local stamp
    stamp="$(printf '%s\n' "$sdl_source" "$(cat "$sdl_source/.prepared")" "${sdl_cflags[*]}" \
        "${sdl_options[@]}" "$@" | sha256sum)"
    [ "$(cat "$dir/.built" 2>/dev/null)" != "$stamp" ] || return 0
    local started=$SECONDS
    rm -rf "$dir" "$pre"
    mkdir -p "$dir"
    echo "Configuring and building $what"
    (cd "$dir" && bounded 900 "SDL's configure for $what" "$sdl_source/configure" \
        --prefix="$pre" "${sdl_options[@]}" "$@" CFLAGS="${sdl_cflags[*]}" >configure.log 2>&1) || {
        tail -n 30 "$dir/configure.log" >&2
        echo "SDL's configure for $what failed (log: $dir/configure.log)" >&2
        exit 1
    }
    bounded 1800 "SDL's build for $what" make -C "$dir" -j"$jobs" -s install \
        >"$dir/make.log" 2>&1 || {
        tail -n 30 "$dir/make.log" >&2
        echo "SDL's build for $what failed (log: $dir/make.log)" >&2
        exit 1
    }
    for define in SDL_VIDEO_DRIVER_FBCON SDL_VIDEO_DRIVER_DUMMY SDL_JOYSTICK_LINUX; do
        grep -q "^#define $define 1" "$dir/include/SDL_config.h" || {
            echo "SDL for $what was configured without $define" >&2
            exit 1
        }
    done
    printf '%s\n' "$stamp" >"$dir/.built"
    echo "$what: $((SECONDS - started)) s"
}
build_sdl "$sdl" "$prefix" "the patched SDL for the host" "${libdrm_options[@]}"
grep -q "^#define SDL_VIDEO_DRIVER_KMSDRM 1" "$sdl/include/SDL_config.h" || {
    echo "SDL for the host was configured without SDL_VIDEO_DRIVER_KMSDRM" >&2
    exit 1
}

test="$out/sdl_patches_test"
g++ -std=c++17 -O1 -g -Wall -Wextra -Werror -I"$prefix/include/SDL" -I"$root/src" \
    -I"$libdrm/unpacked/usr/include/libdrm" \
    "$here/sdl_patches_test.cpp" "$root/src/keys/pad.cpp" -o "$test" \
    -L"$prefix/lib" -Wl,--wrap=open -Wl,--wrap=ioctl -Wl,--wrap=stat -Wl,--wrap=read \
    -L"$libdrm/lib" -Wl,-Bstatic -lSDL -ldrm -Wl,-Bdynamic \
    -lgtest -lgtest_main -lpthread -lm
# No controlling terminal, nothing on standard input: as started from a menu.
bounded 120 "the SDL patches' test" setsid -w "$test" "$@" </dev/null

# The same library with the Wayland driver beside them (as the desktop's and
# the handhelds' builds have it), and its test under a real compositor. It is
# shared, and a shared library takes no static libdrm: the bare KMS driver,
# tested above, is left out of it.
wayland_packages=(wayland-client wayland-server wayland-protocols wayland-scanner xkbcommon)
if ! pkg-config --exists "${wayland_packages[@]}"; then
    echo "SKIP the Wayland driver: pkg-config finds no ${wayland_packages[*]}" \
        "(tools/install_deps.sh test installs them)"
    exit 0
fi
wayland_sdl="$out/wayland-sdl"
wayland_prefix="$out/wayland-prefix"
# Shared too: the program built against the classic library (tests/classic)
# loads this one in its place, the same SDL 1.2.15.
# Optimised as the shipped programs' SDL is (packaging/make_static.sh), for
# the push benchmark below.
sdl_cflags=(-O2 -g -DSDL_JOYSTICK_GP2X=1)
build_sdl "$wayland_sdl" "$wayland_prefix" "the patched SDL for the host with the Wayland driver" \
    --enable-video-wayland --enable-shared --disable-video-kmsdrm
grep -q "^#define SDL_VIDEO_DRIVER_WAYLAND 1" "$wayland_sdl/include/SDL_config.h" || {
    echo "SDL with --enable-video-wayland was configured without SDL_VIDEO_DRIVER_WAYLAND" >&2
    exit 1
}
client="$out/wayland_client"
read -r -a wayland_libs <<<"$("$wayland_prefix/bin/sdl-config" --static-libs | sed 's/-lSDL\b//')"
g++ -std=c++17 -O1 -g -Wall -Wextra -Werror -I"$wayland_prefix/include/SDL" \
    "$here/wayland_client.cpp" -o "$client" \
    -Wl,-Bstatic -L"$wayland_prefix/lib" -lSDL -Wl,-Bdynamic "${wayland_libs[@]}"
# The test's virtual pointer, on wlroots' protocol.
scanner="$(pkg-config --variable=wayland_scanner wayland-scanner)"
pointer_gen="$out/virtual_pointer_gen"
mkdir -p "$pointer_gen"
"$scanner" client-header "$here/wlr-virtual-pointer-unstable-v1.xml" \
    "$pointer_gen/wlr-virtual-pointer-unstable-v1-client-protocol.h"
"$scanner" private-code "$here/wlr-virtual-pointer-unstable-v1.xml" "$pointer_gen/protocol.c"
read -r -a client_libs <<<"$(pkg-config --libs wayland-client)"
gcc -std=c11 -O1 -Wall -Wextra -Werror -I"$pointer_gen" "$here/virtual_pointer.c" \
    "$pointer_gen/protocol.c" -o "$out/virtual_pointer" "${client_libs[@]}"
# The stand-in compositor, on xdg-shell's server code, and the cases a real
# compositor never gives.
stand_in_gen="$out/stand_in_gen"
mkdir -p "$stand_in_gen"
xdg_shell="$(pkg-config --variable=pkgdatadir wayland-protocols)/stable/xdg-shell/xdg-shell.xml"
"$scanner" server-header "$xdg_shell" "$stand_in_gen/xdg-shell-server-protocol.h"
"$scanner" private-code "$xdg_shell" "$stand_in_gen/xdg-shell-protocol.c"
read -r -a server_libs <<<"$(pkg-config --libs wayland-server xkbcommon)"
gcc -std=c11 -O1 -Wall -Wextra -Werror -I"$stand_in_gen" "$here/stand_in_compositor.c" \
    "$stand_in_gen/xdg-shell-protocol.c" -o "$out/stand_in_compositor" "${server_libs[@]}"
bounded 60 "the Wayland driver's test against a stand-in compositor" \
    "$here/stand_in.sh" "$out/stand_in_compositor" "$client"
# The Wayland push's cost beside the framebuffer's, per byte of console text
# (bench/sdl_push_bench.cpp, about 1.5 s): it measures, it never fails the stage.
g++ -std=c++17 -O2 -g -Wall -Wextra -Werror -I"$wayland_prefix/include/SDL" -I"$here" \
    "$root/bench/sdl_push_bench.cpp" -o "$out/sdl_push_bench" \
    -Wl,--wrap=open -Wl,--wrap=ioctl -Wl,--wrap=wl_display_connect \
    -Wl,-Bstatic -L"$wayland_prefix/lib" -lSDL -Wl,-Bdynamic "${wayland_libs[@]}"
bounded 60 "the push benchmark" setsid -w "$out/sdl_push_bench" "$out/stand_in_compositor" \
    </dev/null 2>&1 | grep -v "without the console's keyboard" ||
    echo "The push benchmark could not run (see above); it does not fail the build."
program=()
if [ -x "$root/build-classic/build/dravilune" ]; then
    # With the native picture of its sessions (tests/system/fb_reference.cpp)
    # from the same sources.
    PKG_CONFIG_PATH="$root/build-classic/pkgconfig" cmake --build "$root/build-classic/build" \
        --target dravilune fb_reference -j"$jobs" >"$out/classic_build.log" 2>&1 || {
        tail -n 30 "$out/classic_build.log" >&2
        echo "build-classic's dravilune and fb_reference could not be built" >&2
        exit 1
    }
    program=("$root/build-classic/build/dravilune" "$wayland_prefix/lib")
else
    echo "The program itself is not run under sway: tests/classic/run.sh has not built" \
        "build-classic/build/dravilune"
fi
bounded 120 "the Wayland driver's test" "$here/wayland.sh" "$client" "$out/virtual_pointer" "${program[@]}"
