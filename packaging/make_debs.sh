#!/bin/bash
# Builds the Debian packages build-deb/dravilune_<version>_<arch>.deb, one for
# each architecture named (default: the build machine's, armel and arm64). Each
# comes from a build folder of its own, build-deb/<arch>, configured for /usr
# with Debian's build flags; the ARM builds take their libraries from the tree
# of unpacked packages that tests/arm/sysroot.sh makes for the architecture
# (build-arm/sysroot, build-arm64/sysroot). Prints the packages' paths on its
# last lines.
# Usage: packaging/make_debs.sh [ARCH...]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
out="$root/build-deb"
native="$(dpkg --print-architecture)"

arches=("$@")
if [ ${#arches[@]} -eq 0 ]; then
    arches=("$native" armel arm64)
fi

"$root/tools/install_deps.sh" deb

# A cross build: the toolchain file of the compiler's triplet and the sysroot
# made in the ARM tests' folder of the architecture.
cross_build() {
    "$root/tools/install_deps.sh" arm
    "$root/tests/arm/sysroot.sh" "$arch" "$2"
    cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/$1.cmake" -DDRAVILUNE_ARM_SYSROOT="$2/sysroot")
}

made=()
for arch in "${arches[@]}"; do
    cross=()
    case "$arch" in
    "$native") ;;
    armel) cross_build arm-linux-gnueabi "$root/build-arm" ;;
    arm64) cross_build aarch64-linux-gnu "$root/build-arm64" ;;
    *)
        echo "make_debs.sh: no build is known for the architecture $arch" >&2
        exit 1
        ;;
    esac

    build="$out/$arch"
    flags() {
        (cd "$root" && DEB_HOST_ARCH="$arch" DEB_BUILD_MAINT_OPTIONS=hardening=+all \
            dpkg-buildflags --get "$1")
    }
    # The flags are taken from the environment only by a fresh cache.
    rm -f "$build/CMakeCache.txt"
    CXXFLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" LDFLAGS="$(flags LDFLAGS)" \
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
        -DDRAVILUNE_TESTS=OFF -DDRAVILUNE_BENCH=OFF "${cross[@]}" >/dev/null
    cmake --build "$build" -j"$(nproc)"
    rm -f "$build"/dravilune_*.deb
    (cd "$build" && cpack -G DEB >/dev/null)
    deb="$(compgen -G "$build/dravilune_*_$arch.deb" || true)"
    if [ -z "$deb" ] || [ "$(wc -l <<<"$deb")" -ne 1 ]; then
        echo "make_debs.sh: cpack made no dravilune_*_$arch.deb in $build" >&2
        exit 1
    fi
    rm -f "$out"/dravilune_*_"$arch".deb
    cp "$deb" "$out/"
    made+=("$out/$(basename "$deb")")
done
printf '%s\n' "${made[@]}"
