#!/bin/bash
# Builds the program and its tests against the classic SDL 1.2 instead of the
# default sdl12-compat (the SDL 1.2 API over SDL 2), and runs the whole test
# suite, end-to-end tests included, with the classic library loaded. The
# classic packages conflict with libsdl1.2-compat-dev, so they are not
# installed: their .deb files are unpacked into build-classic.
# Extra arguments go to ctest, e.g. -R terminal.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
out="$root/build-classic"
debs="$out/debs"
prefix="$out/prefix"
build="$out/build"
pcdir="$out/pkgconfig"
imgdir="$out/sdl_image"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

updated=0
install_missing() {
    local missing=()
    for p in "$@"; do
        installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing: ${missing[*]}"
    if [ $updated -eq 0 ]; then
        $sudo apt-get update -qq
        updated=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building needs.
install_missing cmake g++ make pkg-config libsdl-image1.2-dev libx11-dev libgtest-dev ash python3

# The classic library and its headers, fetched once.
classic_pkgs=(libsdl1.2debian libsdl1.2-dev)
mkdir -p "$debs"
need_download=0
for p in "${classic_pkgs[@]}"; do
    if ! compgen -G "$debs/${p}_*.deb" >/dev/null; then
        need_download=1
    fi
done
if [ $need_download -eq 1 ]; then
    # A machine without package lists knows no candidate to download.
    if [ $updated -eq 0 ] && ! apt-cache show libsdl1.2debian >/dev/null 2>&1; then
        $sudo apt-get update -qq
        updated=1
    fi
    (cd "$debs" && apt-get download -q "${classic_pkgs[@]}")
fi
rm -rf "$prefix"
mkdir -p "$prefix"
runtime_deb=""
for p in "${classic_pkgs[@]}"; do
    deb="$(printf '%s\n' "$debs/${p}"_*.deb | sort -V | tail -n 1)"
    echo "Unpacking $(basename "$deb")"
    dpkg -x "$deb" "$prefix"
    [ "$p" = libsdl1.2debian ] && runtime_deb="$deb"
done

# The libraries the classic library loads (sdl12-compat needs other ones).
runtime_deps="$(dpkg-deb -f "$runtime_deb" Depends | tr ',' '\n' |
    sed -e 's/|.*//' -e 's/(.*)//' -e 's/ //g' | grep -v '^$' || true)"
# shellcheck disable=SC2086
install_missing $runtime_deps

classic_lib="$(find "$prefix" -name 'libSDL-1.2.so.0' | head -n 1)"
classic_pc="$(find "$prefix" -name sdl.pc | head -n 1)"
if [ -z "$classic_lib" ] || [ -z "$classic_pc" ]; then
    echo "The classic packages lack libSDL-1.2.so.0 or sdl.pc" >&2
    exit 1
fi
classic_libdir="$(dirname "$classic_lib")"

# sdl.pc with every directory moved into the unpacked tree.
mkdir -p "$pcdir"
sed -e "s|^prefix=/usr\$|prefix=$prefix/usr|" "$classic_pc" >"$pcdir/sdl.pc"

# Debian's SDL_image, with its header alone in a directory of its own: its
# quoted includes of SDL.h and begin_code.h then find the classic headers
# rather than the compat ones that sit beside it in the system.
img_pc="$(PKG_CONFIG_PATH='' pkg-config --path SDL_image)"
img_include="$(PKG_CONFIG_PATH='' pkg-config --variable=includedir SDL_image)/SDL"
mkdir -p "$imgdir"
cp -p "$img_include/SDL_image.h" "$imgdir/"
# Its Libs name the system directory first, where -lSDL would find the compat
# library: the classic directory goes before it.
sed -e "s|^Cflags:.*|Cflags: -I$imgdir|" \
    -e "s|^Libs: *|Libs: -L$classic_libdir |" \
    "$img_pc" >"$pcdir/SDL_image.pc"

export PKG_CONFIG_PATH="$pcdir"
echo "sdl: $(pkg-config --modversion sdl) $(pkg-config --cflags --libs sdl)"
echo "SDL_image: $(pkg-config --modversion SDL_image) $(pkg-config --cflags --libs SDL_image)"

# The classic libSDL-1.2.so.0 first, for test discovery during the build too.
export LD_LIBRARY_PATH="$classic_libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# A fresh cache, so that no library found by an earlier run is kept.
rm -f "$build/CMakeCache.txt"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DDRAVILUNE_BENCH=OFF
cache="$build/CMakeCache.txt"
found="$(grep -E '^(SDL_INCLUDE_DIRS:INTERNAL|pkgcfg_lib_SDL(_IMAGE)?_SDL:FILEPATH)=' "$cache" || true)"
echo "$found"
if [ "$(wc -l <<<"$found")" -ne 3 ] || grep -v "=$prefix/" <<<"$found" >&2; then
    echo "CMake did not take SDL from the classic tree" >&2
    exit 1
fi
cmake --build "$build" -j2

fail=0

# No object may have been compiled with a system (compat) SDL header.
system_sdl_include="$(PKG_CONFIG_PATH='' pkg-config --variable=includedir sdl)/SDL/"
leaks="$(find "$build" -name '*.o.d' -exec grep -lE "(^|[ :])$system_sdl_include" {} + || true)"
if [ -n "$leaks" ]; then
    echo "Compiled with the system's SDL headers from $system_sdl_include:" >&2
    echo "$leaks" >&2
    fail=1
fi
if ! grep -rqs "$prefix/usr/include/SDL/SDL_video.h" --include='*.o.d' "$build"; then
    echo "No object was compiled with the classic headers" >&2
    fail=1
fi

# Every program that links SDL must load the classic library.
checked=0
while IFS= read -r exe; do
    line="$(ldd "$exe" | grep 'libSDL-1.2.so.0' || true)"
    [ -n "$line" ] || continue
    checked=$((checked + 1))
    case "$line" in
    *"=> $classic_libdir/libSDL-1.2.so.0 "*) ;;
    *)
        echo "$(basename "$exe") does not load the classic library: $line" >&2
        fail=1
        ;;
    esac
done < <(find "$build" -type f -perm -u+x ! -name '*.so*' ! -path '*/CMakeFiles/*')
echo "ldd: $checked programs resolve libSDL-1.2.so.0 to $classic_libdir"
if [ $checked -eq 0 ]; then
    echo "No program linking libSDL-1.2.so.0 was found" >&2
    fail=1
fi

# The program itself, started on the shipped configuration with the dummy
# video driver: its mappings must show the classic library, and neither SDL 2
# nor the system's libSDL-1.2.so.0.
system_lib="$(readlink -f "$(PKG_CONFIG_PATH='' pkg-config --variable=libdir sdl)/libSDL-1.2.so.0" || true)"
run_dir="$(mktemp -d)"
cp "$root/data/dravilune.ini" "$root/data/background.png" "$run_dir/"
(cd "$run_dir" && exec env SDL_VIDEODRIVER=dummy "$build/dravilune" dravilune.ini \
    </dev/null >"$run_dir/out.log" 2>&1) &
pid=$!
# Its shell runs once SDL has started, with every library it loads mapped (a
# signal sent while the loader still maps them could only kill it).
maps=""
started=0
for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    if [ -n "$(cat "/proc/$pid/task/$pid/children" 2>/dev/null)" ]; then
        maps="$(cat "/proc/$pid/maps" 2>/dev/null || true)"
        started=1
        break
    fi
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    # Its exit sequence takes a second and a sync.
    status=0
    reap_within "$pid" 30 "dravilune after SIGTERM" || status=$?
    if [ $started -eq 0 ]; then
        echo "dravilune did not start its shell within 10 s:" >&2
        cat "$run_dir/out.log" >&2
        fail=1
    elif [ $status -ne 0 ]; then
        echo "dravilune did not end with status 0 after SIGTERM (status $status):" >&2
        cat "$run_dir/out.log" >&2
        fail=1
    fi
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
elif ! grep -qx "$(readlink -f "$classic_lib")" <<<"$loaded"; then
    echo "dravilune did not map the classic library" >&2
    fail=1
elif grep -q 'libSDL2-2.0.so' <<<"$loaded"; then
    echo "dravilune mapped SDL 2" >&2
    fail=1
elif [ -n "$system_lib" ] && grep -qx "$system_lib" <<<"$loaded"; then
    echo "dravilune mapped the system's library $system_lib" >&2
    fail=1
fi
rm -rf "$run_dir"

if [ $fail -ne 0 ]; then
    exit 1
fi

# CLASSIC_E2E=0 leaves the end-to-end tests under Xvfb out.
exclude=()
if [ "${CLASSIC_E2E:-1}" = 0 ]; then
    exclude=(-E '^e2e_')
fi

# The unit tests choose the dummy driver themselves.
env -u SDL_VIDEODRIVER ctest --test-dir "$build" --output-on-failure -j"${DRAVILUNE_TEST_JOBS:-2}" --timeout 300 \
    "${exclude[@]}" "$@"
