#!/bin/bash
# Builds the self-contained programs for ARM systems: each one statically
# linked file, with no loader and no shared library, that runs on the kernel
# alone. Its parts are Debian's, built with the target's cross compiler:
#   - the classic SDL 1.2 from Debian's source package with its patches and
#     ours (third_party/sdl/fetch.sh), configured with the Wayland,
#     framebuffer, bare KMS and dummy video drivers, the Linux joystick and
#     the console keyboard alone: no X11, no sound, no OpenGL, no libcaca,
#     aalib or DirectFB;
#   - for the Wayland driver, libwayland-client and libxkbcommon built static
#     from Debian's sources and libffi from the target's libffi-dev
#     (third_party/wayland/build_static.sh);
#   - libdrm for the bare KMS driver: the static archive of the target's
#     libdrm-dev, fetched as SDL_image's are;
#   - SDL_image 1.2 with PNG over libpng and zlib (and BMP): the static
#     archives of the target's -dev packages, fetched through an apt of the
#     build folder's own (tools/private_apt.sh); the formats that would bring
#     more libraries (JPEG, TIFF, WebP) are left out by
#     third_party/sdl_image/formats_left_out.c; zlib's archive also reads the
#     font files compressed with gzip (the build fails if the program does
#     not find it);
#   - libvterm from Debian's source with our patches, as in every build;
#   - glibc and libstdc++ from the cross compiler's packages.
# For each architecture the build folder is build-arm (armel), build-armhf or
# build-arm64, the parts and the program in its static/ folder:
#   static/program/dravilune   the program (not stripped)
# The architectures are built side by side; each logs to static/build.log.
# Usage: packaging/make_static.sh [armel|armhf|arm64]...   (default: all three)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
# shellcheck source=../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../tools/private_apt.sh
. "$root/tools/private_apt.sh"

arches=("$@")
if [ ${#arches[@]} -eq 0 ]; then
    arches=(armel armhf arm64)
fi
for arch in "${arches[@]}"; do
    case "$arch" in
    armel | armhf | arm64) ;;
    *)
        echo "Usage: $0 [armel|armhf|arm64]..." >&2
        exit 2
        ;;
    esac
done

# Jobs for each architecture's compiles, so that all of them together use the
# machine's cores, or MAKE_STATIC_JOBS in all.
total_jobs="${MAKE_STATIC_JOBS:-$(nproc)}"
per_arch_jobs=$((total_jobs / ${#arches[@]}))
[ $per_arch_jobs -ge 1 ] || per_arch_jobs=1

# The target's -dev packages whose static archives the program links, and the
# archives in link order.
image_dev_pkgs=(libsdl-image1.2-dev libpng-dev zlib1g-dev libdrm-dev)
# The target's -dev package whose archive the Wayland driver's libwayland links.
wayland_dev_pkgs=(libffi-dev)
image_libs=(SDL_image png16 z)

# What the SDL build is configured with; a change builds it anew.
sdl_options=(--disable-shared --enable-static --disable-rpath
    --enable-video --enable-video-fbcon --enable-video-kmsdrm --enable-video-dummy --enable-input-events
    --enable-joystick --enable-events --enable-threads --enable-pthreads --enable-timers
    --disable-audio --disable-cdrom --disable-loadso --disable-sdl-dlopen
    --disable-oss --disable-alsa --disable-esd --disable-pulseaudio --disable-arts --disable-nas
    --disable-video-x11 --disable-dga --disable-video-dga --disable-video-nanox
    --disable-video-directfb --disable-video-ps2gs --disable-video-ps3 --disable-video-ggi
    --disable-video-svga --disable-video-vgl --disable-video-wscons --disable-video-aalib
    --disable-video-caca --disable-video-qtopia --disable-video-picogui --disable-video-opengl
    --disable-osmesa-shared --disable-input-tslib --disable-pth --disable-screensaver
    --enable-video-wayland)
sdl_cflags=(-O2 -ffunction-sections -fdata-sections)

triplet_of() {
    case "$1" in
    armel) echo arm-linux-gnueabi ;;
    armhf) echo arm-linux-gnueabihf ;;
    arm64) echo aarch64-linux-gnu ;;
    esac
}

folder_of() {
    case "$1" in
    armel) echo "$root/build-arm" ;;
    *) echo "$root/build-$1" ;;
    esac
}

# One architecture, from the prepared SDL source tree $sdl_source.
build_one() {
    local arch="$1" triplet out static
    triplet="$(triplet_of "$arch")"
    out="$(folder_of "$arch")"
    static="$out/static"
    local started=$SECONDS
    mkdir -p "$static"

    # The -dev packages, fetched once.
    private_apt_init "$out/apt" "$arch"
    local debs="$static/debs" missing=() p
    mkdir -p "$debs"
    for p in "${image_dev_pkgs[@]}" "${wayland_dev_pkgs[@]}"; do
        compgen -G "$debs/${p}_*_$arch.deb" >/dev/null || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Downloading ${#missing[@]} $arch packages into $debs"
        if ! (cd "$debs" && papt_download "$out/apt" "${missing[@]}"); then
            echo "The $arch packages ${missing[*]} could not be downloaded" >&2
            return 1
        fi
    fi

    # libdrm's headers and archive, for SDL's bare KMS driver.
    local libdrm="$static/libdrm"
    rm -rf "$libdrm"
    mkdir -p "$libdrm"
    dpkg -x "$(printf '%s\n' "$debs"/libdrm-dev_*_"$arch".deb | sort -V | tail -n 1)" "$libdrm"
    mkdir -p "$libdrm/lib"
    cp "$libdrm/usr/lib/$triplet/libdrm.a" "$libdrm/lib/" || {
        echo "The $arch libdrm-dev lacks libdrm.a" >&2
        return 1
    }
    local libdrm_options=(LIBDRM_CFLAGS="-I$libdrm/usr/include -I$libdrm/usr/include/libdrm"
        LIBDRM_LIBS="-L$libdrm/lib -ldrm")

    # SDL, configured and built out of its source tree; the tree's stamp
    # changes with our patches.
    local sdl="$static/sdl" prefix="$static/prefix"
    local stamp
    stamp="$(printf '%s\n' "$sdl_source" "$(cat "$sdl_source/.prepared")" "$triplet" "${sdl_cflags[*]}" \
        "${sdl_options[@]}" "${libdrm_options[@]}" "$(sha256sum <"$root/third_party/wayland/build_static.sh")" |
        sha256sum)"
    if [ "$(cat "$sdl/.configured" 2>/dev/null)" != "$stamp" ]; then
        rm -rf "$sdl" "$prefix"
        mkdir -p "$sdl"
        echo "Building libwayland-client and libxkbcommon for $triplet"
        bounded 900 "libwayland-client and libxkbcommon for $triplet" \
            "$root/third_party/wayland/build_static.sh" "$triplet" "$prefix" \
            "$(printf '%s\n' "$debs"/libffi-dev_*_"$arch".deb | sort -V | tail -n 1)" \
            >"$static/wayland.log" 2>&1 || {
            tail -n 30 "$static/wayland.log" >&2
            echo "libwayland-client or libxkbcommon for $triplet failed (log: $static/wayland.log)" >&2
            return 1
        }
        echo "Configuring SDL for $triplet"
        (cd "$sdl" && PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" \
            bounded 900 "SDL's configure for $triplet" "$sdl_source/configure" \
            --host="$triplet" --prefix="$prefix" "${sdl_options[@]}" CFLAGS="${sdl_cflags[*]}" \
            "${libdrm_options[@]}" >configure.log 2>&1) || {
            tail -n 30 "$sdl/configure.log" >&2
            echo "SDL's configure for $triplet failed (log: $sdl/configure.log)" >&2
            return 1
        }
        printf '%s\n' "$stamp" >"$sdl/.configured"
    fi
    bounded 1800 "SDL's build for $triplet" make -C "$sdl" -j"$per_arch_jobs" -s install \
        >"$sdl/make.log" 2>&1 || {
        tail -n 30 "$sdl/make.log" >&2
        echo "SDL's build for $triplet failed (log: $sdl/make.log)" >&2
        return 1
    }
    local config="$sdl/include/SDL_config.h" define
    for define in SDL_VIDEO_DRIVER_WAYLAND SDL_VIDEO_DRIVER_FBCON SDL_VIDEO_DRIVER_KMSDRM \
        SDL_VIDEO_DRIVER_DUMMY SDL_JOYSTICK_LINUX SDL_AUDIO_DISABLED; do
        grep -q "^#define $define 1" "$config" || {
            echo "SDL for $triplet was configured without $define" >&2
            return 1
        }
    done
    if grep -Eq '^#define SDL_VIDEO_(DRIVER_(X11|DIRECTFB|CACA|AALIB)|OPENGL) 1' "$config"; then
        echo "SDL for $triplet was configured with a driver it must not have" >&2
        return 1
    fi
    # The program links SDL by its pkg-config file's Libs: they name the
    # archives a static link needs (the Wayland driver's libraries and the bare
    # KMS driver's libdrm, copied beside SDL's), those of Libs.private but the
    # C library's own (CMake would take libm.so for -lm).
    cp "$libdrm/lib/libdrm.a" "$prefix/lib/"
    local sdl_pc="$prefix/lib/pkgconfig/sdl.pc" sdl_libs
    sdl_libs="$(sed -n 's/^Libs.private: *//p' "$sdl_pc" | tr ' ' '\n' |
        grep -Ev '^(-L.*|-lm|-lrt|-ldl|-lpthread|-pthread|)$' | awk '!seen[$0]++' | tr '\n' ' ')"
    sed -i "s|^Libs:.*|Libs: -L\${libdir} $sdl_libs|" "$sdl_pc"
    for lib in SDL wayland-client xkbcommon ffi drm; do
        grep -Eq "^Libs: .* -l$lib( |$)" "$sdl_pc" || {
            echo "sdl.pc for $triplet does not name lib$lib:" >&2
            grep '^Libs:' "$sdl_pc" >&2
            return 1
        }
    done

    # SDL_image and its libraries beside SDL's, with a pkg-config file that
    # names all of them.
    local unpacked="$static/unpacked" lib
    rm -rf "$unpacked"
    mkdir -p "$unpacked"
    for p in "${image_dev_pkgs[@]}"; do
        dpkg -x "$(printf '%s\n' "$debs/${p}"_*_"$arch".deb | sort -V | tail -n 1)" "$unpacked"
    done
    for lib in "${image_libs[@]}"; do
        cp "$unpacked/usr/lib/$triplet/lib$lib.a" "$prefix/lib/" || {
            echo "The $arch -dev packages lack lib$lib.a" >&2
            return 1
        }
    done
    cp "$unpacked/usr/include/SDL/SDL_image.h" "$prefix/include/SDL/"
    # zlib's headers and a pkg-config file for its archive, by which the font
    # files read gzip-compressed ones.
    cp "$unpacked/usr/include/zlib.h" "$unpacked/usr/include/zconf.h" "$prefix/include/"
    local zlib_version
    zlib_version="$(dpkg-deb -f "$(printf '%s\n' "$debs"/zlib1g-dev_*_"$arch".deb |
        sort -V | tail -n 1)" Version)"
    zlib_version="${zlib_version#*:}"
    {
        echo "prefix=$prefix"
        echo "libdir=\${prefix}/lib"
        echo "includedir=\${prefix}/include"
        echo
        echo "Name: zlib"
        echo "Description: zlib compression library"
        echo "Version: ${zlib_version%%-*}"
        echo "Libs: -L\${libdir} -lz"
        echo "Cflags: -I\${includedir}"
    } >"$prefix/lib/pkgconfig/zlib.pc"
    # The archive's members for JPEG, TIFF and WebP give way to the answers of
    # a build without them.
    local left_out="$static/formats_left_out.o"
    "$triplet-gcc" "${sdl_cflags[@]}" -Wall -Wextra -Werror -I"$prefix/include/SDL" \
        -c "$root/third_party/sdl_image/formats_left_out.c" -o "$left_out"
    "$triplet-ar" d "$prefix/lib/libSDL_image.a" IMG_jpg.o IMG_tif.o IMG_webp.o
    "$triplet-ar" rs "$prefix/lib/libSDL_image.a" "$left_out"
    local image_version
    image_version="$(dpkg-deb -f "$(printf '%s\n' "$debs"/libsdl-image1.2-dev_*_"$arch".deb |
        sort -V | tail -n 1)" Version)"
    {
        echo "prefix=$prefix"
        echo "libdir=\${prefix}/lib"
        echo "includedir=\${prefix}/include"
        echo
        echo "Name: SDL_image"
        echo "Description: image loading library for Simple DirectMedia Layer"
        echo "Version: ${image_version%%-*}"
        echo "Requires: sdl"
        echo "Libs: -L\${libdir} ${image_libs[*]/#/-l}"
        echo "Cflags: -I\${includedir}/SDL"
    } >"$prefix/lib/pkgconfig/SDL_image.pc"
    rm -rf "$unpacked"

    # The program.
    # A fresh cache: pkg-config is asked again.
    local build="$static/program"
    rm -f "$build/CMakeCache.txt"
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/static.cmake" \
        -DDRAVILUNE_STATIC_TRIPLET="$triplet" -DDRAVILUNE_STATIC_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DDRAVILUNE_TESTS=OFF -DDRAVILUNE_BENCH=OFF >"$static/cmake.log"
    grep -q '^ZLIB_FOUND:INTERNAL=1$' "$build/CMakeCache.txt" || {
        echo "The static program for $triplet found no zlib in $prefix (log: $static/cmake.log)" >&2
        return 1
    }
    cmake --build "$build" -j"$per_arch_jobs" --target dravilune >"$static/link.log" 2>&1 || {
        tail -n 40 "$static/link.log" >&2
        echo "The static program for $triplet did not build (log: $static/link.log)" >&2
        return 1
    }
    if grep -q "statically linked applications requires at runtime" "$static/link.log"; then
        grep "statically linked applications requires at runtime" "$static/link.log" >&2
        echo "The static program for $triplet calls what needs shared libraries at run time" >&2
        return 1
    fi
    local program="$build/dravilune"
    if readelf -d "$program" | grep -q '(NEEDED)' || readelf -l "$program" | grep -q INTERP; then
        echo "$program is not self-contained:" >&2
        readelf -d "$program" | grep NEEDED >&2 || true
        return 1
    fi
    echo "$arch: $program ($(stat -c %s "$program") bytes, not stripped), $((SECONDS - started)) s"
}

"$root/tools/install_deps.sh" static
sdl_source="$("$root/third_party/sdl/fetch.sh")"

if [ ${#arches[@]} -eq 1 ]; then
    build_one "${arches[0]}"
    exit 0
fi
pids=()
for arch in "${arches[@]}"; do
    mkdir -p "$(folder_of "$arch")/static"
    build_one "$arch" >"$(folder_of "$arch")/static/build.log" 2>&1 &
    pids+=($!)
done
fail=0
for i in "${!arches[@]}"; do
    arch="${arches[$i]}"
    log="$(folder_of "$arch")/static/build.log"
    status=0
    reap_within "${pids[$i]}" 3600 "the static build for $arch" || status=$?
    if [ $status -ne 0 ]; then
        cat "$log" >&2
        echo "The static build for $arch failed (status $status)" >&2
        fail=1
    else
        tail -n 1 "$log"
    fi
done
exit $fail
