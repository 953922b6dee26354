#!/bin/bash
# Makes the libraries the program links for an ARM system out of Debian's
# packages of that architecture, without installing them: the .deb files of
# SDL, SDL_image, libvterm and the run-time libraries they depend on are fetched
# once into OUT/debs and unpacked with dpkg -x into OUT/sysroot. The C and C++
# libraries come from the cross compiler's own packages instead.
# Usage: tests/arm/sysroot.sh ARCH [OUT]
#   ARCH: armel (the handheld) or arm64
#   OUT:  default build-arm for armel, build-arm64 for arm64, under the top folder
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
arch="${1:-}"
case "$arch" in
armel) triplet=arm-linux-gnueabi default_out="$root/build-arm" ;;
arm64) triplet=aarch64-linux-gnu default_out="$root/build-arm64" ;;
*)
    echo "Usage: $0 armel|arm64 [OUT]" >&2
    exit 2
    ;;
esac
out="${2:-$default_out}"
debs="$out/debs"
sysroot="$out/sysroot"

# Development files: taken alone, their own -dev dependencies only serve
# static linking.
dev_pkgs=(libsdl1.2-dev libsdl-image1.2-dev libvterm-dev)
# Run-time libraries: taken with everything they depend on.
run_pkgs=(libsdl1.2debian libsdl-image1.2 libvterm0)
# Provided for the target by the cross compiler's packages.
toolchain_pkgs=" libc6 libgcc-s1 libstdc++6 "

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

mkdir -p "$debs"
wanted="$(printf '%s\n' "${dev_pkgs[@]}" "${run_pkgs[@]}" | sort | tr '\n' ' ')"
list="$debs/packages.list"

# True when the cached list was made for the same packages and every .deb of it
# is there.
cached() {
    [ -f "$list" ] && [ "$(head -n 1 "$list")" = "# $wanted" ] || return 1
    local p
    while IFS= read -r p; do
        compgen -G "$debs/${p}_*_${arch}.deb" >/dev/null || return 1
    done < <(tail -n +2 "$list")
}

# The packages the given packages of ARCH depend on (Depends and Pre-Depends),
# one line each: the first of a set of alternatives, the first provider of a
# virtual package; packages of no architecture (data) are left out.
direct_deps() {
    apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances "${@/%/:$arch}" | awk '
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
        sed -n "s/:$arch\$//p"
}

if ! cached; then
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        echo "Adding the $arch architecture to dpkg"
        $sudo dpkg --add-architecture "$arch"
    fi
    if ! apt-cache show "libsdl1.2debian:$arch" >/dev/null 2>&1; then
        $sudo apt-get update -qq
    fi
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
        mapfile -t level < <(direct_deps "${next[@]}" | sort -u)
    done
    printf '# %s\n' "$wanted" >"$list.new"
    printf '%s\n' "${all[@]}" | sort -u >>"$list.new"
    missing=()
    while IFS= read -r p; do
        compgen -G "$debs/${p}_*_${arch}.deb" >/dev/null || missing+=("$p:$arch")
    done < <(tail -n +2 "$list.new")
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Downloading ${#missing[@]} $arch packages into $debs"
        (cd "$debs" && apt-get download -q "${missing[@]}")
    fi
    mv "$list.new" "$list"
fi

# Unpacked anew when the set of .deb files changed.
debs_now="$(cd "$debs" && ls -- *.deb)"
stamp="$sysroot/.unpacked"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$debs_now" ]; then
    rm -rf "$sysroot"
    mkdir -p "$sysroot"
    while IFS= read -r p; do
        deb="$(printf '%s\n' "$debs/${p}"_*_"${arch}".deb | sort -V | tail -n 1)"
        dpkg -x "$deb" "$sysroot"
    done < <(tail -n +2 "$list")
    printf '%s\n' "$debs_now" >"$stamp"
fi
echo "$arch packages unpacked in $sysroot: $(tail -n +2 "$list" | wc -l)"

# pkg-config must find the three libraries inside the tree.
export PKG_CONFIG_LIBDIR="$sysroot/usr/lib/$triplet/pkgconfig:$sysroot/usr/share/pkgconfig"
export PKG_CONFIG_SYSROOT_DIR="$sysroot"
for m in sdl SDL_image vterm; do
    flags="$(pkg-config --cflags --libs "$m")"
    case "$flags" in
    *"-L$sysroot/"*) echo "$m $(pkg-config --modversion "$m"): $flags" ;;
    *)
        echo "pkg-config does not take $m from $sysroot: $flags" >&2
        exit 1
        ;;
    esac
done
