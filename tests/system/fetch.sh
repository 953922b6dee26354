#!/bin/bash
# Fetches what the emulated ARM systems are made of, once, through an apt
# configuration of its own (its sources list for the Debian mirror the
# machine's apt sources name, its lists, cache and empty status file, the
# architectures amd64, armhf and arm64: the machine's apt and dpkg stay as
# they are), for each ARCH (armhf, arm64):
#   - Debian's kernel of the architecture, linux-image-<version>-armmp or
#     -arm64 (the one the linux-image-armmp or linux-image-arm64 package
#     depends on), unpacked into OUT/kernel-ARCH;
#   - busybox-static of the architecture (the system's shell and tools),
#     unpacked into OUT/busybox-ARCH;
# and busybox-static for amd64 (the same shell for the native picture) into
# OUT/busybox-amd64.
# Usage: tests/system/fetch.sh OUT [ARCH...]   (default: armhf)
# Prints what it unpacked. Exits non-zero, saying why on stderr, when a
# package cannot be had.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$here/../../tools/bounded.sh"

[ $# -ge 1 ] || {
    echo "usage: $0 OUT [armhf|arm64]..." >&2
    exit 2
}
out_arg="$1"
shift
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(armhf)
for arch in "${arches[@]}"; do
    case "$arch" in
    armhf | arm64) ;;
    *)
        echo "$0: no emulated system for $arch (armhf or arm64)" >&2
        exit 2
        ;;
    esac
done
mkdir -p "$out_arg"
out="$(cd "$out_arg" && pwd)"
apt_dir="$out/apt"
debs="$out/debs"

# The Debian mirror of the machine's own apt sources for this release.
mirror() {
    local codename uri
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    [ -n "$codename" ] || return 1
    uri="$(apt-get indextargets --no-release-info --format '$(REPO_URI)' "Release: $codename" \
        'Component: main' 'Target-Of: deb' 2>/dev/null | head -n 1)"
    if [ -z "$uri" ]; then
        uri="$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Component: main' \
            'Target-Of: deb' 2>/dev/null | head -n 1)"
    fi
    [ -n "$uri" ] && printf '%s\n%s\n' "$uri" "$codename"
}

opts=()
# Writes the private configuration and reads the mirror's lists into it.
apt_ready() {
    local uri codename keyring=""
    if ! { read -r uri && read -r codename; } < <(mirror); then
        echo "No Debian mirror for this release in the machine's apt sources" >&2
        return 1
    fi
    if [ -f /usr/share/keyrings/debian-archive-keyring.gpg ]; then
        keyring="signed-by=/usr/share/keyrings/debian-archive-keyring.gpg "
    fi
    mkdir -p "$apt_dir/parts" "$apt_dir/prefs" "$apt_dir/lists/partial" \
        "$apt_dir/cache/archives/partial"
    printf 'deb [%sarch=amd64,armhf,arm64] %s %s main\n' "$keyring" "$uri" "$codename" \
        >"$apt_dir/sources.list"
    : >"$apt_dir/status"
    opts=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
        -o "Dir::Etc::Preferences=$apt_dir/preferences" -o "Dir::Etc::PreferencesParts=$apt_dir/prefs"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=$apt_dir/status"
        -o "Dir::Cache=$apt_dir/cache" -o APT::Architecture=amd64 -o APT::Architectures::=amd64
        -o APT::Architectures::=armhf -o APT::Architectures::=arm64 -o Acquire::Languages=none)
    # apt hands downloads to its own user, who may not write here.
    if [ "$(id -u)" -eq 0 ]; then
        opts+=(-o APT::Sandbox::User=root)
    fi
    echo "Reading the package lists of $uri ($codename) for amd64, armhf and arm64" >&2
    bounded 900 "apt-get update of the private configuration" apt-get "${opts[@]}" update >&2 || {
        echo "apt-get update of the private configuration failed" >&2
        return 1
    }
}

# download PACKAGE:ARCH: the .deb into $debs, unless one is there.
download() {
    local name="${1%%:*}" arch="${1##*:}"
    compgen -G "$debs/${name}_*_${arch}.deb" >/dev/null && return 0
    [ ${#opts[@]} -gt 0 ] || apt_ready || return 1
    echo "Downloading $1" >&2
    (cd "$debs" && bounded 900 "the download of $1" apt-get "${opts[@]}" download "$1" >&2) || {
        echo "The download of $1 failed" >&2
        return 1
    }
}

unpack() {
    local deb="$1" dest="$2"
    if [ "$(cat "$dest/.from" 2>/dev/null)" != "$(basename "$deb")" ]; then
        rm -rf "$dest"
        mkdir -p "$dest"
        dpkg-deb -x "$deb" "$dest" || {
            echo "dpkg-deb could not unpack $deb" >&2
            return 1
        }
        basename "$deb" >"$dest/.from"
    fi
    echo "$(basename "$dest"): $(basename "$deb")"
}

mkdir -p "$debs"
exec 9>"$out/.lock"
flock -w 1800 9 || {
    echo "Waited 1800 s for the lock of $out (another fetch.sh there?)" >&2
    exit 1
}

newest() {
    printf '%s\n' "$debs/$1"_*_"$2".deb | sort -V | tail -n 1
}

for arch in "${arches[@]}"; do
    flavour=armmp
    [ "$arch" = armhf ] || flavour="$arch"
    # The kernel's package name, kept beside the downloads once found.
    kernel_name="$(cat "$debs/kernel-$arch.name" 2>/dev/null || true)"
    if [ -z "$kernel_name" ] || ! compgen -G "$debs/${kernel_name}_*_$arch.deb" >/dev/null; then
        [ ${#opts[@]} -gt 0 ] || apt_ready || exit 1
        kernel_name="$(apt-cache "${opts[@]}" depends "linux-image-$flavour:$arch" 2>/dev/null |
            sed -n "s/^ *Depends: \(linux-image-[0-9][^:]*-$flavour\)\(:$arch\)\?\$/\1/p" |
            head -n 1)"
        if [ -z "$kernel_name" ]; then
            echo "linux-image-$flavour:$arch names no kernel package in the lists" >&2
            exit 1
        fi
        download "$kernel_name:$arch" || exit 1
        echo "$kernel_name" >"$debs/kernel-$arch.name"
    fi
    download "busybox-static:$arch" || exit 1
    unpack "$(newest "$kernel_name" "$arch")" "$out/kernel-$arch" || exit 1
    unpack "$(newest busybox-static "$arch")" "$out/busybox-$arch" || exit 1
done
download busybox-static:amd64 || exit 1
unpack "$(newest busybox-static amd64)" "$out/busybox-amd64" || exit 1
