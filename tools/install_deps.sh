#!/bin/bash
# Installs the Debian packages the build and the tests need, when missing.
# Usage: tools/install_deps.sh run|test|arm|static|gp2x|deb
set -euo pipefail

# SDL 1.2 is sdl12-compat (over SDL 2); tests/classic/run.sh unpacks the classic one.
# libvterm is built from Debian's source package (apt-get source, unpacked by
# dpkg-source of dpkg-dev, our patches applied with patch); libvterm-dev is the
# fallback when that source cannot be had.
run_packages="cmake g++ make pkg-config libsdl1.2-compat-dev libsdl-image1.2-dev libvterm-dev libx11-dev
  ash dpkg-dev patch"
test_packages="$run_packages libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xdotool
  x11-apps python3 dialog vim-tiny ncurses-bin clang libclang-rt-14-dev g++-arm-linux-gnueabi
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf autoconf automake libtool qemu-user binutils libsdl2-2.0-0 libxtst6 xterm xfonts-base htop less pcf2bdf perl
  dpkg-dev file lintian man-db stterm rxvt-unicode valgrind"
# The full-screen programs read cell by cell through tmux, in Terminus 8x16
# from console-setup-linux (tests/e2e/test_cells.py).
test_packages="$test_packages mc tmux console-setup-linux"
# qemu-system-arm boots the emulated ARM system of tests/system/run.sh (its
# kernel and busybox come from Debian's armhf packages, fetched privately);
# glib's headers build qemu's instruction-counting plugin for the device bench.
test_packages="$test_packages qemu-system-arm lld-14 llvm-14 clang-14 xz-utils libglib2.0-dev"
# The Wayland driver of our SDL 1.2 (tests/sdl/run.sh): its libraries and
# protocols, and a real compositor with its screenshot and typing tools.
test_packages="$test_packages libwayland-dev wayland-protocols libxkbcommon-dev sway grim wtype weston"
# The ARM cross builds: their SDL, SDL_image and libvterm come from armel and
# arm64 packages that tests/arm/sysroot.sh unpacks.
arm_packages="cmake make pkg-config g++-arm-linux-gnueabi g++-aarch64-linux-gnu qemu-user binutils
  googletest ash dpkg-dev patch perl"
# The self-contained ARM programs (packaging/make_static.sh): SDL is built from
# Debian's source with its build files made anew; SDL_image and the rest come
# from the targets' -dev packages, fetched through an apt of the build folder.
# SDL's Wayland driver there: libwayland-client and libxkbcommon built from
# Debian's sources (bison makes libxkbcommon's parser), their protocols' code
# made by this machine's wayland-scanner (libwayland-bin).
static_packages="cmake make pkg-config g++-arm-linux-gnueabi g++-arm-linux-gnueabihf
  g++-aarch64-linux-gnu qemu-user binutils autoconf automake libtool dpkg-dev patch file
  bison libwayland-bin wayland-protocols"
# The GP2X program (packaging/gp2x/): clang and lld for ARMv4T over musl and
# compiler-rt's builtins built from Debian's sources, SDL, SDL_image, libpng
# and zlib from theirs; binutils-arm-linux-gnueabi's objdump scans the result.
gp2x_packages="clang-14 lld-14 llvm-14 cmake make pkg-config qemu-user binutils-arm-linux-gnueabi
  autoconf automake libtool dpkg-dev patch file xz-utils"
# The Debian packages (packaging/make_debs.sh): CPack's DEB generator runs file
# and dpkg-shlibdeps.
deb_packages="$run_packages dpkg-dev file"

case "${1:-test}" in
run) wanted=$run_packages ;;
arm) wanted=$arm_packages ;;
static) wanted=$static_packages ;;
gp2x) wanted=$gp2x_packages ;;
deb) wanted=$deb_packages ;;
*) wanted=$test_packages ;;
esac

missing=()
for p in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
