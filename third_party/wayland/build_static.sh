#!/bin/bash
# What SDL's Wayland driver needs in a self-contained program, built static
# for one target from Debian's source packages (wayland and libxkbcommon of
# this Debian release, as its wayland-scanner is): libwayland-client (its
# four sources and the core protocol's code made by this machine's
# wayland-scanner) and libxkbcommon (the keymap compiler and state, without
# the compose tables or X11 parts; its parser made by bison), each compiled
# by the target's cross compiler as their meson files list them; libffi is
# the static archive of the target's libffi-dev (FFI_DEB). Each goes into
# PREFIX/lib with its headers in PREFIX/include and a pkg-config file in
# PREFIX/lib/pkgconfig, beside files for wayland-protocols and wayland-scanner
# that name this machine's (their XML and the scanner do not depend on the
# target), so that SDL's configure finds all with PKG_CONFIG_LIBDIR alone.
# The sources are fetched once (apt-get source through an apt of its own,
# tools/private_apt.sh) into third_party/wayland/download (not in git).
# Usage: third_party/wayland/build_static.sh TRIPLET PREFIX FFI_DEB
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../../tools/private_apt.sh
. "$root/tools/private_apt.sh"

[ $# -eq 3 ] || {
    echo "Usage: $0 TRIPLET PREFIX FFI_DEB" >&2
    exit 2
}
triplet="$1"
prefix="$2"
ffi_deb="$3"
cc="$triplet-gcc"
for tool in "$cc" "$triplet-ar" wayland-scanner bison pkg-config dpkg-source; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing (tools/install_deps.sh static installs it)" >&2
        exit 1
    }
done

wayland_version=1.21.0
xkbcommon_version=1.5.0
download="$here/download"
wayland_tree="$download/wayland-$wayland_version"
xkb_tree="$download/libxkbcommon-$xkbcommon_version"

# The sources, once.
mkdir -p "$download"
exec 9>"$download/.lock"
flock -w 900 9 || {
    echo "Waited 900 s for the lock of $download" >&2
    exit 1
}
if [ ! -f "$wayland_tree/.unpacked" ] || [ ! -f "$xkb_tree/.unpacked" ]; then
    private_apt_init "$download/apt" source
    work="$download/work"
    rm -rf "$work" "$wayland_tree" "$xkb_tree"
    mkdir -p "$work"
    echo "Fetching Debian's source of wayland $wayland_version and libxkbcommon $xkbcommon_version" >&2
    (cd "$work" && papt "$download/apt" apt-get source "wayland=$wayland_version-1" \
        "libxkbcommon=$xkbcommon_version-1" >"$work/fetch.log" 2>&1) || {
        tail -n 20 "$work/fetch.log" >&2
        echo "Debian's source of wayland or libxkbcommon could not be had" >&2
        exit 1
    }
    for tree in "wayland-$wayland_version" "libxkbcommon-$xkbcommon_version"; do
        [ -d "$work/$tree" ] || {
            echo "apt-get source made no $tree in $work" >&2
            exit 1
        }
        touch "$work/$tree/.unpacked"
        mv "$work/$tree" "$download/"
    done
    rm -rf "$work"
fi
exec 9>&-

objects="$prefix/wayland-objects"
rm -rf "$objects"
mkdir -p "$objects/wayland/sub" "$objects/xkbcommon" "$objects/ffi" "$prefix/lib/pkgconfig" \
    "$prefix/include/xkbcommon"
cflags=(-O2 -ffunction-sections -fdata-sections -fvisibility=hidden)

# compile DIR SOURCE ARGS...: one object in DIR, named after the source's path.
compile() {
    local dir="$1" source="$2"
    shift 2
    local name
    name="$(basename "$(dirname "$source")")_$(basename "$source" .c).o"
    "$cc" "${cflags[@]}" "$@" -c "$source" -o "$dir/$name"
}

# libffi, from the target's package.
dpkg -x "$ffi_deb" "$objects/ffi"
ffi_lib="$(find "$objects/ffi" -name libffi.a | head -n 1)"
ffi_include="$(dirname "$(find "$objects/ffi" -name ffi.h | head -n 1)")"
if [ -z "$ffi_lib" ] || [ "$ffi_include" = . ]; then
    echo "$ffi_deb holds no libffi.a and ffi.h" >&2
    exit 1
fi
cp "$ffi_lib" "$prefix/lib/"
cp "$ffi_include"/ffi*.h "$prefix/include/"

# libwayland-client: what its meson.build's checks find on a Linux with glibc.
w="$objects/wayland"
cat >"$w/config.h" <<EOF
#define PACKAGE "wayland"
#define PACKAGE_VERSION "$wayland_version"
#define HAVE_SYS_PRCTL_H 1
#define HAVE_ACCEPT4 1
#define HAVE_MKOSTEMP 1
#define HAVE_POSIX_FALLOCATE 1
#define HAVE_PRCTL 1
#define HAVE_MEMFD_CREATE 1
#define HAVE_MREMAP 1
#define HAVE_STRNDUP 1
#define HAVE_XUCRED_CR_PID 0
#define HAVE_BROKEN_MSG_CMSG_CLOEXEC 0
EOF
IFS=. read -r major minor micro <<<"$wayland_version"
sed -e "s/@WAYLAND_VERSION@/$wayland_version/" -e "s/@WAYLAND_VERSION_MAJOR@/$major/" \
    -e "s/@WAYLAND_VERSION_MINOR@/$minor/" -e "s/@WAYLAND_VERSION_MICRO@/$micro/" \
    "$wayland_tree/src/wayland-version.h.in" >"$w/wayland-version.h"
xml="$wayland_tree/protocol/wayland.xml"
wayland-scanner client-header "$xml" "$w/wayland-client-protocol.h"
wayland-scanner -c client-header "$xml" "$w/wayland-client-protocol-core.h"
wayland-scanner -s public-code "$xml" "$w/wayland-protocol.c"
# wayland-os.c includes "../config.h": found from the folder below this one.
for source in "$wayland_tree/src/wayland-client.c" "$wayland_tree/src/connection.c" \
    "$wayland_tree/src/wayland-os.c" "$wayland_tree/src/wayland-util.c" "$w/wayland-protocol.c"; do
    compile "$w" "$source" -D_POSIX_C_SOURCE=200809L -include "$w/config.h" -I"$w" -I"$w/sub" \
        -I"$wayland_tree/src" -I"$prefix/include"
done
rm -f "$prefix/lib/libwayland-client.a"
"$triplet-ar" rcs "$prefix/lib/libwayland-client.a" "$w"/*.o
cp "$wayland_tree/src/wayland-client.h" "$wayland_tree/src/wayland-client-core.h" \
    "$wayland_tree/src/wayland-util.h" "$w/wayland-version.h" "$w/wayland-client-protocol.h" \
    "$w/wayland-client-protocol-core.h" "$prefix/include/"

# libxkbcommon: its meson.build's library sources but the compose tables.
x="$objects/xkbcommon"
cat >"$x/config.h" <<EOF
#define EXIT_INVALID_USAGE 2
#define LIBXKBCOMMON_VERSION "$xkbcommon_version"
#define LIBXKBCOMMON_TOOL_PATH "/usr/libexec/xkbcommon"
#define _GNU_SOURCE 1
#define DFLT_XKB_CONFIG_ROOT "/usr/share/X11/xkb"
#define DFLT_XKB_CONFIG_EXTRA_PATH "/etc/xkb"
#define XLOCALEDIR "/usr/share/X11/locale"
#define DEFAULT_XKB_RULES "evdev"
#define DEFAULT_XKB_MODEL "pc105"
#define DEFAULT_XKB_LAYOUT "us"
#define DEFAULT_XKB_VARIANT NULL
#define DEFAULT_XKB_OPTIONS NULL
#define HAVE_UNISTD_H 1
#define HAVE___BUILTIN_EXPECT 1
#define HAVE_EACCESS 1
#define HAVE_EUIDACCESS 1
#define HAVE_MMAP 1
#define HAVE_MKOSTEMP 1
#define HAVE_POSIX_FALLOCATE 1
#define HAVE_STRNDUP 1
#define HAVE_ASPRINTF 1
#define HAVE_VASPRINTF 1
#define HAVE_SECURE_GETENV 1
EOF
bison --defines="$x/parser.h" -o "$x/parser.c" -p _xkbcommon_ "$xkb_tree/src/xkbcomp/parser.y" \
    2>"$x/bison.log" || {
    cat "$x/bison.log" >&2
    echo "bison could not make libxkbcommon's parser" >&2
    exit 1
}
mapfile -t xkb_sources < <(sed -n '/^libxkbcommon_sources = \[/,/^\]/p' "$xkb_tree/meson.build" |
    grep -o "'src/[^']*\.c'" | tr -d "'" | grep -v '^src/compose/')
[ ${#xkb_sources[@]} -gt 20 ] || {
    echo "libxkbcommon's meson.build lists ${#xkb_sources[@]} library sources" >&2
    exit 1
}
for source in "${xkb_sources[@]/#/$xkb_tree/}" "$x/parser.c"; do
    compile "$x" "$source" -std=c11 -include "$x/config.h" -I"$x" -I"$xkb_tree" -I"$xkb_tree/src" \
        -I"$xkb_tree/include"
done
rm -f "$prefix/lib/libxkbcommon.a"
"$triplet-ar" rcs "$prefix/lib/libxkbcommon.a" "$x"/*.o
cp "$xkb_tree"/include/xkbcommon/xkbcommon.h "$xkb_tree"/include/xkbcommon/xkbcommon-keysyms.h \
    "$xkb_tree"/include/xkbcommon/xkbcommon-names.h "$xkb_tree"/include/xkbcommon/xkbcommon-compat.h \
    "$prefix/include/xkbcommon/"

# The pkg-config files: the libraries' Libs name every archive they need.
pc="$prefix/lib/pkgconfig"
cat >"$pc/wayland-client.pc" <<EOF
prefix=$prefix
Name: Wayland Client
Description: Wayland client side library (static)
Version: $wayland_version
Libs: -L\${prefix}/lib -lwayland-client -lffi -lm -pthread -lrt
Cflags: -I\${prefix}/include
EOF
cat >"$pc/xkbcommon.pc" <<EOF
prefix=$prefix
Name: xkbcommon
Description: XKB API common to servers and clients (static)
Version: $xkbcommon_version
Libs: -L\${prefix}/lib -lxkbcommon
Cflags: -I\${prefix}/include
EOF
cat >"$pc/wayland-protocols.pc" <<EOF
pkgdatadir=$(env -u PKG_CONFIG_LIBDIR pkg-config --variable=pkgdatadir wayland-protocols)
Name: Wayland Protocols
Description: Wayland protocol files (this machine's)
Version: $(env -u PKG_CONFIG_LIBDIR pkg-config --modversion wayland-protocols)
EOF
cat >"$pc/wayland-scanner.pc" <<EOF
wayland_scanner=$(command -v wayland-scanner)
Name: Wayland Scanner
Description: Wayland scanner (this machine's)
Version: $(wayland-scanner --version 2>&1 | grep -o '[0-9.]*$')
EOF
rm -rf "$objects"
