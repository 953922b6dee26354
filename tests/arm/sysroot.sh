#!/bin/bash
# Makes the libraries the program links for an ARM system out of Debian's
# packages of that architecture, without installing them and without touching
# the machine's package system: an apt of the build folder's own (OUT/apt: its
# sources, lists, cache, status and architecture; tools/private_apt.sh) finds
# and fetches the .deb files of
# SDL, SDL_image, libvterm (linked only when its patched source cannot be had),
# zlib
# and the run-time libraries they depend on are fetched
# once into OUT/debs and unpacked with dpkg -x into OUT/sysroot. The C and C++
# libraries come from the cross compiler's own packages instead; for
# dpkg-shlibdeps (the Depends of the Debian package) their packages of the
# architecture are unpacked into OUT/sysroot/toolchain, on no library path, and
# the shlibs and symbols files of every run-time package are gathered in
# OUT/sysroot/DEBIAN.
# A failed update or download stops the script at once, naming what failed.
# Runs in different folders go on side by side; in one folder one at a time.
# Usage: tests/arm/sysroot.sh ARCH [OUT]
#   ARCH: armel (the handheld), armhf or arm64
#   OUT:  default build-arm for armel, build-armhf, build-arm64, under the top folder
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../../tools/private_apt.sh
. "$root/tools/private_apt.sh"
arch="${1:-}"
case "$arch" in
armel) triplet=arm-linux-gnueabi default_out="$root/build-arm" ;;
armhf) triplet=arm-linux-gnueabihf default_out="$root/build-armhf" ;;
arm64) triplet=aarch64-linux-gnu default_out="$root/build-arm64" ;;
*)
    echo "Usage: $0 armel|armhf|arm64 [OUT]" >&2
    exit 2
    ;;
esac
out="${2:-$default_out}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
debs="$out/debs"
sysroot="$out/sysroot"
apt_dir="$out/apt"

exec 7>"$out/.sysroot.lock"
flock -w 1800 7 || {
    echo "Waited 1800 s for another sysroot.sh in $out" >&2
    exit 1
}

# Development files: taken alone, their own -dev dependencies only serve
# static linking.
# zlib's reads the font files compressed with gzip.
dev_pkgs=(libsdl1.2-dev libsdl-image1.2-dev libvterm-dev zlib1g-dev)
# Run-time libraries: taken with everything they depend on.
run_pkgs=(libsdl1.2debian libsdl-image1.2 libvterm0)
# Provided for the target by the cross compiler's packages.
toolchain_pkgs=" libc6 libgcc-s1 libstdc++6 "

mkdir -p "$debs"
wanted="$(printf '%s\n' "${dev_pkgs[@]}" "${run_pkgs[@]}" | sort | tr '\n' ' ')"
list="$debs/packages.list"

# A package's .deb files in the download folder: of the architecture, or of
# none (data).
debs_of() {
    compgen -G "$debs/${1}_*_${arch}.deb" || compgen -G "$debs/${1}_*_all.deb"
}

# True when the cached list was made for the same packages and every .deb of it
# is there.
cached() {
    [ -f "$list" ] && [ "$(head -n 1 "$list")" = "# $wanted" ] || return 1
    local p
    while IFS= read -r p; do
        debs_of "$p" >/dev/null || return 1
    done < <(tail -n +2 "$list")
}

# The packages the given packages depend on (Depends and Pre-Depends), one
# line each: the first of a set of alternatives, the first provider of a
# virtual package. ARCH is the private apt's own architecture: no qualifiers.
direct_deps() {
    papt "$apt_dir" apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances "$@" | awk '
        /^ [ |](Pre)?Depends: / {
            alt = in_group
            in_group = ($0 ~ /^ \|/)
            want_provider = 0
            if (alt) next
            name = $2
            if (name ~ /^</) { want_provider = 1; next }
            print name
            next
        }
        /^    / { if (want_provider) { print $1; want_provider = 0 } next }
        { in_group = 0; want_provider = 0 }' |
        sed -e "s/:$arch\$//" -e 's/:any$//'
}

# Downloads the named packages into the download folder, or stops naming them.
download() {
    echo "Downloading $# $arch packages into $debs"
    if ! (cd "$debs" && papt_download "$apt_dir" "$@"); then
        echo "The $arch packages could not be downloaded: $*" >&2
        exit 1
    fi
}

if ! cached; then
    private_apt_init "$apt_dir" "$arch"
    # Breadth first over the run-time dependencies.
    declare -A seen=()
    for p in $toolchain_pkgs; do
        seen[$p]=1
    done
    level=("${run_pkgs[@]}")
    all=("${dev_pkgs[@]}")
    while [ ${#level[@]} -gt 0 ]; do
        next=()
        for p in "${level[@]}"; do
            [ -z "${seen[$p]:-}" ] || continue
            seen[$p]=1
            all+=("$p")
            next+=("$p")
        done
        [ ${#next[@]} -gt 0 ] || break
        if ! direct_deps "${next[@]}" >"$debs/depends.new"; then
            echo "apt-cache depends failed for the $arch packages: ${next[*]}" >&2
            exit 1
        fi
        mapfile -t level < <(sort -u "$debs/depends.new")
    done
    rm -f "$debs/depends.new"
    printf '# %s\n' "$wanted" >"$list.new"
    printf '%s\n' "${all[@]}" | sort -u >>"$list.new"
    missing=()
    while IFS= read -r p; do
        debs_of "$p" >/dev/null || missing+=("$p")
    done < <(tail -n +2 "$list.new")
    if [ ${#missing[@]} -gt 0 ]; then
        download "${missing[@]}"
    fi
    mv "$list.new" "$list"
fi

missing=()
for p in $toolchain_pkgs; do
    debs_of "$p" >/dev/null || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    private_apt_init "$apt_dir" "$arch"
    download "${missing[@]}"
fi

newest_deb() {
    debs_of "$1" | sort -V | tail -n 1
}

# Unpacked anew when the set of .deb files changed.
debs_now="$(cd "$debs" && ls -- *.deb)"
stamp="$sysroot/.unpacked"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$debs_now" ]; then
    rm -rf "$sysroot"
    mkdir -p "$sysroot/DEBIAN" "$sysroot/toolchain"
    control="$(mktemp -d)"
    while IFS= read -r p; do
        dpkg -x "$(newest_deb "$p")" "$sysroot"
    done < <(tail -n +2 "$list")
    for p in $toolchain_pkgs; do
        dpkg -x "$(newest_deb "$p")" "$sysroot/toolchain"
    done
    while IFS= read -r p; do
        dpkg-deb -e "$(newest_deb "$p")" "$control/$p"
        for f in shlibs symbols; do
            if [ -f "$control/$p/$f" ]; then
                cat "$control/$p/$f" >>"$sysroot/DEBIAN/$f"
            fi
        done
    done < <(tail -n +2 "$list"; printf '%s\n' $toolchain_pkgs)
    rm -rf "$control"
    printf '%s\n' "$debs_now" >"$stamp"
fi
# A link to an absolute path (zlib1g-dev's libz.so to
# /lib/TRIPLET/libz.so.1.2.13) would name this machine's file, which is not
# there, and the linker would take the static archive beside it: each is made
# relative, to the file inside the tree (a tree unpacked before is mended too).
while IFS= read -r -d '' link; do
    target="$(readlink "$link")"
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
done < <(find "$sysroot" -type l -lname '/*' -print0)
echo "$arch packages unpacked in $sysroot: $(tail -n +2 "$list" | wc -l)"

# pkg-config must find the four libraries inside the tree.
export PKG_CONFIG_LIBDIR="$sysroot/usr/lib/$triplet/pkgconfig:$sysroot/usr/share/pkgconfig"
export PKG_CONFIG_SYSROOT_DIR="$sysroot"
for m in sdl SDL_image vterm zlib; do
    flags="$(pkg-config --cflags --libs "$m")"
    case "$flags" in
    *"-L$sysroot/"*) echo "$m $(pkg-config --modversion "$m"): $flags" ;;
    *)
        echo "pkg-config does not take $m from $sysroot: $flags" >&2
        exit 1
        ;;
    esac
done
