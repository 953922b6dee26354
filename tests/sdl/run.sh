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
# the test; it runs in a session
# of its own (setsid), with no controlling terminal and nothing on standard
# input, as a program started from a menu.
# Build folder: build-sdl (sdl/ the build, prefix/ the library, libdrm/
# Debian's libdrm-dev, the test).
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

stamp="$(printf '%s\n' "$sdl_source" "$(cat "$sdl_source/.prepared")" "${sdl_cflags[*]}" \
    "${sdl_options[@]}" "${libdrm_options[@]}" | sha256sum)"
if [ "$(cat "$sdl/.built" 2>/dev/null)" != "$stamp" ]; then
    started=$SECONDS
    rm -rf "$sdl" "$prefix"
    mkdir -p "$sdl"
    echo "Configuring and building the patched SDL for the host"
    (cd "$sdl" && bounded 900 "SDL's configure for the host" "$sdl_source/configure" \
        --prefix="$prefix" "${sdl_options[@]}" CFLAGS="${sdl_cflags[*]}" "${libdrm_options[@]}" \
        >configure.log 2>&1) || {
        tail -n 30 "$sdl/configure.log" >&2
        echo "SDL's configure for the host failed (log: $sdl/configure.log)" >&2
        exit 1
    }
    bounded 1800 "SDL's build for the host" make -C "$sdl" -j"$jobs" -s install \
        >"$sdl/make.log" 2>&1 || {
        tail -n 30 "$sdl/make.log" >&2
        echo "SDL's build for the host failed (log: $sdl/make.log)" >&2
        exit 1
    }
    for define in SDL_VIDEO_DRIVER_FBCON SDL_VIDEO_DRIVER_KMSDRM SDL_VIDEO_DRIVER_DUMMY SDL_JOYSTICK_LINUX; do
        grep -q "^#define $define 1" "$sdl/include/SDL_config.h" || {
            echo "SDL for the host was configured without $define" >&2
            exit 1
        }
    done
    printf '%s\n' "$stamp" >"$sdl/.built"
    echo "The patched SDL for the host: $((SECONDS - started)) s"
fi

test="$out/sdl_patches_test"
g++ -std=c++17 -O1 -g -Wall -Wextra -Werror -I"$prefix/include/SDL" -I"$root/src" \
    -I"$libdrm/unpacked/usr/include/libdrm" \
    "$here/sdl_patches_test.cpp" "$root/src/keys/pad.cpp" -o "$test" \
    -L"$prefix/lib" -Wl,--wrap=open -Wl,--wrap=ioctl -Wl,--wrap=stat -Wl,--wrap=read \
    -L"$libdrm/lib" -Wl,-Bstatic -lSDL -ldrm -Wl,-Bdynamic \
    -lgtest -lgtest_main -lpthread -lm
# No controlling terminal, nothing on standard input: as started from a menu.
bounded 120 "the SDL patches' test" setsid -w "$test" "$@" </dev/null
