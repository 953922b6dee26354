#!/bin/bash
# The GP2X program's libraries, each from Debian's source package, built for
# the ARM920T over the runtime of packaging/gp2x/runtime.sh with its C
# compiler, static archives alone:
#   zlib, libpng (libpng1.6), the classic SDL 1.2 (third_party/sdl/fetch.sh's
#   tree with our patches: the framebuffer and dummy video drivers, the GP2X's
#   pad (-DSDL_JOYSTICK_GP2X=1) beside the Linux joystick, the console
#   keyboard; no threads, no sound, no X11), and SDL_image's IMG_Load over
#   libpng and SDL (third_party/sdl_image/gp2x: the one call of SDL_image the
#   program makes; Debian's sdl-image1.2 source is not built).
# Nothing is linked from Debian's armel binaries, which are ARMv5TE: the
# Linux API's headers alone (linux/, asm/, asm-generic/: the framebuffer, the
# console, the joystick, the input events) come from the armel package
# linux-libc-dev, fetched through the same kind of apt, into the prefix's
# include/.
# Usage: packaging/gp2x/libraries.sh RUNTIME OUT
#   RUNTIME  runtime.sh's folder (its sysroot/ is used)
#   OUT      this build's folder, e.g. build-gp2x/libraries
# Makes OUT/prefix with include/, lib/ and lib/pkgconfig/ (zlib.pc,
# libpng.pc, sdl.pc, SDL_image.pc). The sources come through an apt of OUT's
# own (tools/private_apt.sh), each the newest of the release's own suite (not
# of its security suite, whose mirror may list what it does not serve), and
# are fetched once; the stamp names the versions.
# Built once: while this script, the sources' versions, our SDL patches and
# the runtime are unchanged, a second run only checks them. Logs in OUT/*.log.
# LIBRARIES_JOBS=N compiles with N jobs (default: half the cores, at least 2).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../../tools/private_apt.sh
. "$root/tools/private_apt.sh"

[ $# -eq 2 ] || {
    echo "usage: $0 RUNTIME OUT" >&2
    exit 2
}
runtime="$(cd "$1" && pwd)"
sysroot="$runtime/sysroot"
[ -f "$runtime/.built" ] && [ -x "$sysroot/bin/cc" ] || {
    echo "$runtime holds no runtime built by packaging/gp2x/runtime.sh" >&2
    exit 1
}
mkdir -p "$2"
out="$(cd "$2" && pwd)"
jobs="${LIBRARIES_JOBS:-$(($(nproc) / 2))}"
[ "$jobs" -ge 2 ] || jobs=2
cc="$sysroot/bin/cc"
prefix="$out/prefix"
cflags="-O2 -ffunction-sections -fdata-sections"

# What the SDL build is configured with.
sdl_options=(--disable-shared --enable-static --disable-rpath
    --enable-video --enable-video-fbcon --enable-video-dummy --enable-input-events
    --enable-joystick --enable-events --disable-threads --disable-pthreads --enable-timers
    --disable-audio --disable-cdrom --disable-loadso --disable-sdl-dlopen
    --disable-oss --disable-alsa --disable-esd --disable-pulseaudio --disable-arts --disable-nas
    --disable-video-x11 --disable-dga --disable-video-dga --disable-video-nanox
    --disable-video-directfb --disable-video-ps2gs --disable-video-ps3 --disable-video-ggi
    --disable-video-kmsdrm
    --disable-video-svga --disable-video-vgl --disable-video-wscons --disable-video-aalib
    --disable-video-caca --disable-video-qtopia --disable-video-picogui --disable-video-opengl
    --disable-osmesa-shared --disable-input-tslib --disable-pth --disable-screensaver
    --disable-esd-shared --disable-nasm --disable-altivec --disable-stdio-redirect)
sdl_cflags="$cflags -DSDL_JOYSTICK_GP2X=1"
# Debian's source packages of the release, unpacked once each with Debian's
# patches into OUT/sources/PACKAGE; prints the tree.
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[ -n "$codename" ] || {
    echo "/etc/os-release names no release" >&2
    exit 1
}
source_tree() {
    local package="$1" dir="$out/sources/$1" tree
    tree="$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "*-*" 2>/dev/null | head -n 1)"
    if [ -n "$tree" ] && [ -f "$dir/.unpacked" ]; then
        echo "$tree"
        return 0
    fi
    private_apt_init "$out/apt" source >&2
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "Fetching Debian's source of $package ($codename)" >&2
    (cd "$dir" && papt "$out/apt" apt-get source "$package/$codename" >&2) || {
        echo "Debian's source of $package ($codename) could not be had" >&2
        return 1
    }
    tree="$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "*-*" | head -n 1)"
    [ -n "$tree" ] || {
        echo "apt-get source $package unpacked nothing in $dir" >&2
        return 1
    }
    basename "$(compgen -G "$dir/*.dsc")" >"$dir/.unpacked"
    echo "$tree"
}

# The Linux API's headers, unpacked once into OUT/linux-headers.
linux_headers() {
    local dir="$out/linux-headers" debs="$out/debs"
    if [ -f "$dir/.unpacked" ]; then
        cat "$dir/.unpacked"
        return 0
    fi
    private_apt_init "$out/apt-armel" armel >&2
    rm -rf "$dir" "$debs"
    mkdir -p "$dir" "$debs"
    (cd "$debs" && papt_download "$out/apt-armel" linux-libc-dev >&2) || {
        echo "The armel package linux-libc-dev could not be downloaded" >&2
        return 1
    }
    local deb
    deb="$(compgen -G "$debs/linux-libc-dev_*_armel.deb")"
    dpkg -x "$deb" "$dir/unpacked"
    mkdir -p "$dir/include"
    mv "$dir/unpacked/usr/include/linux" "$dir/unpacked/usr/include/asm-generic" "$dir/include/"
    mv "$dir/unpacked/usr/include/arm-linux-gnueabi/asm" "$dir/include/asm"
    rm -rf "$dir/unpacked" "$debs"
    basename "$deb" >"$dir/.unpacked"
    cat "$dir/.unpacked"
}
headers_version="$(linux_headers)"

zlib_tree="$(source_tree zlib)"
png_tree="$(source_tree libpng1.6)"
sdl_tree="$("$root/third_party/sdl/fetch.sh")"

stamp="$(
    cat "${BASH_SOURCE[0]}" "$runtime/.built" "$sdl_tree/.prepared" "$root/third_party/sdl_image/gp2x"/*
    cat "$out/sources"/*/.unpacked
    echo "$headers_version"
) | sha256sum)"
if [ "$(cat "$out/.built" 2>/dev/null)" = "$stamp" ]; then
    echo "The GP2X libraries in $out are up to date"
    exit 0
fi
started=$SECONDS
rm -rf "$out/.built" "$prefix" "$out/build"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$out/build"
cp -a "$out/linux-headers/include/." "$prefix/include/"

# step NAME COMMAND...: runs a build step into OUT/NAME.log, bounded; its log's
# end on failure.
step() {
    local name="$1"
    shift
    if ! bounded 1200 "$name" "$@" >>"$out/$name.log" 2>&1; then
        grep -E "error|Error|failed" "$out/$name.log" | cut -c1-300 | tail -n 20 >&2
        echo "$name failed (log: $out/$name.log)" >&2
        return 1
    fi
}
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
host=arm-linux-musleabi
tools=(AR=llvm-ar-14 RANLIB=llvm-ranlib-14 STRIP=llvm-strip-14 NM=llvm-nm-14)

# zlib: its own configure, in a copy of the tree.
zlib_build="$out/build/zlib"
cp -a "$zlib_tree" "$zlib_build"
(cd "$zlib_build" && step zlib env CC="$cc" CFLAGS="$cflags" AR=llvm-ar-14 RANLIB=llvm-ranlib-14 \
    ./configure --static --prefix="$prefix")
step zlib make -C "$zlib_build" -j"$jobs" install

# libpng over zlib.
png_build="$out/build/libpng"
mkdir -p "$png_build"
(cd "$png_build" && step libpng "$png_tree/configure" --host="$host" --prefix="$prefix" \
    --disable-shared --enable-static --disable-tests --disable-tools \
    CC="$cc" CFLAGS="$cflags" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "${tools[@]}")
step libpng make -C "$png_build" -j"$jobs" install

# SDL, out of its prepared tree.
sdl_build="$out/build/sdl"
mkdir -p "$sdl_build"
(cd "$sdl_build" && step sdl "$sdl_tree/configure" --host="$host" --prefix="$prefix" \
    "${sdl_options[@]}" CC="$cc" CFLAGS="$sdl_cflags" CPPFLAGS="-I$prefix/include" "${tools[@]}")
step sdl make -C "$sdl_build" -j"$jobs" install
config="$sdl_build/include/SDL_config.h"
for define in SDL_VIDEO_DRIVER_FBCON SDL_VIDEO_DRIVER_DUMMY SDL_JOYSTICK_LINUX SDL_AUDIO_DISABLED \
    SDL_THREADS_DISABLED; do
    grep -q "^#define $define 1" "$config" || {
        echo "SDL for the GP2X was configured without $define" >&2
        exit 1
    }
done
if grep -Eq '^#define SDL_VIDEO_(DRIVER_(X11|DIRECTFB|CACA|AALIB|KMSDRM)|OPENGL) 1' "$config"; then
    echo "SDL for the GP2X was configured with a driver it must not have" >&2
    exit 1
fi

# SDL_image's IMG_Load, over SDL and libpng.
image_build="$out/build/sdl_image"
mkdir -p "$image_build"
step sdl_image "$cc" $cflags -Wall -Wextra -Werror -I"$prefix/include/SDL" -I"$prefix/include" \
    -c "$root/third_party/sdl_image/gp2x/load.c" -o "$image_build/load.o"
rm -f "$prefix/lib/libSDL_image.a"
step sdl_image llvm-ar-14 rcs "$prefix/lib/libSDL_image.a" "$image_build/load.o"
cp "$root/third_party/sdl_image/gp2x/SDL_image.h" "$prefix/include/SDL/"
{
    echo "prefix=$prefix"
    echo "libdir=\${prefix}/lib"
    echo "includedir=\${prefix}/include"
    echo
    echo "Name: SDL_image"
    echo "Description: IMG_Load of PNG and BMP files for the GP2X program"
    echo "Version: 1.2.12"
    echo "Requires: sdl"
    echo "Libs: -L\${libdir} -lSDL_image -lpng16 -lz -lm"
    echo "Cflags: -I\${includedir}/SDL"
} >"$prefix/lib/pkgconfig/SDL_image.pc"

for lib in libz.a libpng16.a libSDL.a libSDL_image.a; do
    [ -f "$prefix/lib/$lib" ] || {
        echo "The GP2X libraries lack $lib" >&2
        exit 1
    }
done
printf '%s\n' "$stamp" >"$out/.built"
echo "The GP2X libraries in $prefix: zlib, libpng, SDL and SDL_image, $((SECONDS - started)) s"
