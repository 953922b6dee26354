#!/bin/bash
# Builds the program and its tests against sdl12-compat (the SDL 1.2 API over
# SDL 2) instead of the classic SDL 1.2, and runs the test suite with the
# compat library loaded. The compat packages conflict with libsdl1.2-dev, so
# they are not installed: their .deb files are unpacked into build-compat.
# Extra arguments go to ctest, e.g. -R terminal.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build-compat"
debs="$out/debs"
prefix="$out/prefix"
build="$out/build"
pcdir="$out/pkgconfig"
imgdir="$out/sdl_image"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# The SDL 2 runtime that sdl12-compat loads, and what building needs.
wanted="libsdl2-2.0-0 cmake g++ make pkg-config libsdl-image1.2-dev libgtest-dev ash python3"
missing=()
for p in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
updated=0
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    updated=1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The compat library and its headers, fetched once.
compat_pkgs=(libsdl1.2-compat libsdl1.2-compat-dev)
mkdir -p "$debs"
need_download=0
for p in "${compat_pkgs[@]}"; do
    if ! compgen -G "$debs/${p}_*.deb" >/dev/null; then
        need_download=1
    fi
done
if [ $need_download -eq 1 ]; then
    # A machine without package lists knows no candidate to download.
    if [ $updated -eq 0 ] && ! apt-cache show libsdl1.2-compat-dev >/dev/null 2>&1; then
        $sudo apt-get update -qq
    fi
    (cd "$debs" && apt-get download -q "${compat_pkgs[@]}")
fi
rm -rf "$prefix"
mkdir -p "$prefix"
for p in "${compat_pkgs[@]}"; do
    deb="$(printf '%s\n' "$debs/${p}"_*.deb | sort -V | tail -n 1)"
    echo "Unpacking $(basename "$deb")"
    dpkg -x "$deb" "$prefix"
done

compat_lib="$(find "$prefix" -path '*/sdl12-compat/libSDL-1.2.so.0' | head -n 1)"
compat_pc="$(find "$prefix" -name sdl12_compat.pc | head -n 1)"
if [ -z "$compat_lib" ] || [ -z "$compat_pc" ]; then
    echo "The compat packages lack libSDL-1.2.so.0 or sdl12_compat.pc" >&2
    exit 1
fi
compat_libdir="$(dirname "$compat_lib")"
libdir="$(dirname "$(dirname "$compat_pc")")"
# libSDL.so points at libSDL-1.2.so.0 beside it, which the shim package would
# provide; link it to the compat library as that package does.
ln -sfn "sdl12-compat/libSDL-1.2.so.0" "$libdir/libSDL-1.2.so.0"

# sdl.pc with every directory moved into the unpacked tree.
mkdir -p "$pcdir"
sed -e "s|^prefix=/usr\$|prefix=$prefix/usr|" \
    -e "s|^libdir=/usr/|libdir=$prefix/usr/|" \
    -e "s|^includedir=/usr/|includedir=$prefix/usr/|" \
    "$compat_pc" >"$pcdir/sdl.pc"

# Debian's SDL_image, with its header alone in a directory of its own: its
# quoted includes of SDL.h and begin_code.h then find the compat headers
# rather than the classic ones that sit beside it in the system.
img_pc="$(PKG_CONFIG_PATH='' pkg-config --path SDL_image)"
img_include="$(PKG_CONFIG_PATH='' pkg-config --variable=includedir SDL_image)/SDL"
mkdir -p "$imgdir"
cp -p "$img_include/SDL_image.h" "$imgdir/"
# Its Libs name the system directory first, where -lSDL would find the classic
# library: the compat directory goes before it.
sed -e "s|^Cflags:.*|Cflags: -I$imgdir|" \
    -e "s|^Libs: *|Libs: -L$libdir |" \
    "$img_pc" >"$pcdir/SDL_image.pc"

export PKG_CONFIG_PATH="$pcdir"
echo "sdl: $(pkg-config --modversion sdl) $(pkg-config --cflags --libs sdl)"
echo "SDL_image: $(pkg-config --modversion SDL_image) $(pkg-config --cflags --libs SDL_image)"

# The compat libSDL-1.2.so.0 first, for test discovery during the build too.
export LD_LIBRARY_PATH="$compat_libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# A fresh cache, so that no library found by an earlier run is kept.
rm -f "$build/CMakeCache.txt"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DDRAVILUNE_BENCH=OFF
cache="$build/CMakeCache.txt"
found="$(grep -E '^(SDL_INCLUDE_DIRS:INTERNAL|pkgcfg_lib_SDL(_IMAGE)?_SDL:FILEPATH)=' "$cache" || true)"
echo "$found"
if [ "$(wc -l <<<"$found")" -ne 3 ] || grep -v "=$prefix/" <<<"$found" >&2; then
    echo "CMake did not take SDL from the compat tree" >&2
    exit 1
fi
cmake --build "$build" -j2

fail=0

# No object may have been compiled with a classic SDL header.
system_sdl_include="$(PKG_CONFIG_PATH='' pkg-config --variable=includedir sdl)/SDL/"
leaks="$(find "$build" -name '*.o.d' -exec grep -lE "(^|[ :])$system_sdl_include" {} + || true)"
if [ -n "$leaks" ]; then
    echo "Compiled with classic SDL headers from $system_sdl_include:" >&2
    echo "$leaks" >&2
    fail=1
fi
if ! grep -rqs "$prefix/usr/include/SDL/SDL_video.h" --include='*.o.d' "$build"; then
    echo "No object was compiled with the compat headers" >&2
    fail=1
fi

# Every program that links SDL must load the compat library.
checked=0
while IFS= read -r exe; do
    line="$(ldd "$exe" | grep 'libSDL-1.2.so.0' || true)"
    [ -n "$line" ] || continue
    checked=$((checked + 1))
    case "$line" in
    *"=> $compat_libdir/libSDL-1.2.so.0 "*) ;;
    *)
        echo "$(basename "$exe") does not load the compat library: $line" >&2
        fail=1
        ;;
    esac
done < <(find "$build" -type f -perm -u+x ! -name '*.so*' ! -path '*/CMakeFiles/*')
echo "ldd: $checked programs resolve libSDL-1.2.so.0 to $compat_libdir"
if [ $checked -eq 0 ]; then
    echo "No program linking libSDL-1.2.so.0 was found" >&2
    fail=1
fi

# The program itself, started on the shipped configuration with SDL 2's dummy
# video driver: its mappings must show the compat library and SDL 2, and not
# the classic library.
classic_lib="$(readlink -f "$(PKG_CONFIG_PATH='' pkg-config --variable=libdir sdl)/libSDL-1.2.so.0" || true)"
run_dir="$(mktemp -d)"
cp "$root/data/dravilune.ini" "$root/data/background.png" "$run_dir/"
(cd "$run_dir" && exec env SDL_VIDEODRIVER=dummy "$build/dravilune" dravilune.ini \
    </dev/null >"$run_dir/out.log" 2>&1) &
pid=$!
maps=""
for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    maps="$(cat "/proc/$pid/maps" 2>/dev/null || true)"
    if grep -q 'libSDL2-2.0.so' <<<"$maps" && grep -q 'libSDL_image' <<<"$maps"; then
        break
    fi
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    sleep 0.2
    ran=1
else
    wait "$pid" 2>/dev/null || true
    ran=0
fi
loaded="$(awk '$6 ~ /libSDL/ {print $6}' <<<"$maps" | sort -u)"
echo "dravilune mapped:"
sed 's/^/  /' <<<"$loaded"
if [ $ran -eq 0 ]; then
    echo "dravilune ended on its own before it could be inspected:" >&2
    cat "$run_dir/out.log" >&2
    fail=1
elif ! grep -qx "$(readlink -f "$compat_lib")" <<<"$loaded"; then
    echo "dravilune did not map the compat library" >&2
    fail=1
elif ! grep -q 'libSDL2-2.0.so' <<<"$loaded"; then
    echo "dravilune did not map SDL 2" >&2
    fail=1
elif [ -n "$classic_lib" ] && grep -qx "$classic_lib" <<<"$loaded"; then
    echo "dravilune mapped the classic library $classic_lib" >&2
    fail=1
fi
rm -rf "$run_dir"

if [ $fail -ne 0 ]; then
    exit 1
fi

# COMPAT_E2E=0 leaves the end-to-end tests under Xvfb out.
exclude=()
if [ "${COMPAT_E2E:-1}" = 0 ]; then
    exclude=(-E '^e2e_')
fi

# The unit tests choose the dummy driver themselves.
env -u SDL_VIDEODRIVER ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 \
    "${exclude[@]}" "$@"
