#!/bin/bash
# The C library of the GP2X program: Debian's source package of musl, fetched
# once with `apt-get source` through an apt of its own (tools/private_apt.sh,
# in the download folder) and unpacked by dpkg-source with Debian's patches,
# then copied into DEST/source with the patches of patches/series applied:
# the old ARM ABI's system calls and structures and only the calls Linux 2.4
# has (each patch says what it changes and which test shows it).
# Usage: third_party/musl/fetch.sh DEST
# Prints the path of the patched tree, made anew only when the version or a
# patch changes. Exits non-zero, saying why on stderr, when the source cannot
# be had or a patch does not apply.
# The download is kept in third_party/musl/download (not in git); remove it to
# fetch again.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../../tools/private_apt.sh
. "$root/tools/private_apt.sh"

package=musl
version=1.2.3-1
upstream=1.2.3
download="$here/download"
pristine="$download/$package-$upstream"

[ $# -eq 1 ] || {
    echo "usage: $0 DEST" >&2
    exit 2
}
mkdir -p "$1"
dest="$(cd "$1" && pwd)"

mkdir -p "$download"
exec 9>"$download/.lock"
flock -w 900 9 || {
    echo "Waited 900 s for the lock of $download" >&2
    exit 1
}
if [ "$(cat "$pristine/.unpacked" 2>/dev/null)" != "$version" ]; then
    command -v dpkg-source >/dev/null || {
        echo "dpkg-source is missing (tools/install_deps.sh gp2x installs it)" >&2
        exit 1
    }
    private_apt_init "$download/apt" source
    work="$download/work"
    rm -rf "$work" "$pristine"
    mkdir -p "$work"
    echo "Fetching Debian's source of $package $version" >&2
    if ! (cd "$work" && papt "$download/apt" apt-get source "$package=$version" >&2); then
        echo "Debian's source of $package $version could not be had" >&2
        exit 1
    fi
    [ -f "$work/$package-$upstream/arch/arm/syscall_arch.h" ] || {
        echo "apt-get source made no $package-$upstream/arch/arm/syscall_arch.h in $work" >&2
        exit 1
    }
    printf '%s\n' "$version" >"$work/$package-$upstream/.unpacked"
    mv "$work/$package-$upstream" "$pristine"
    rm -rf "$work"
fi

# The series: patch names in order, blank lines and comments skipped.
patches=()
while read -r name _; do
    case "$name" in
    "" | "#"*) continue ;;
    esac
    [ -f "$here/patches/$name" ] || {
        echo "The series names $name, which is not in $here/patches" >&2
        exit 1
    }
    patches+=("$name")
done <"$here/patches/series"

stamp="$(
    echo "$version"
    for name in "${patches[@]}"; do
        echo "$name"
        cat "$here/patches/$name"
    done | sha256sum
)"
tree="$dest/source"
if [ "$(cat "$tree/.patched" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$tree" "$tree.new"
    cp -a "$pristine" "$tree.new"
    for name in "${patches[@]}"; do
        if ! patch -d "$tree.new" -p1 -s --no-backup-if-mismatch -r - <"$here/patches/$name" >&2; then
            echo "The patch $name does not apply to $package $version" >&2
            exit 1
        fi
    done
    printf '%s\n' "$stamp" >"$tree.new/.patched"
    mv "$tree.new" "$tree"
fi
echo "$tree"
