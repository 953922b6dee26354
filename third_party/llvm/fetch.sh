#!/bin/bash
# Parts of Debian's LLVM source (llvm-toolchain-14) for the GP2X program's
# runtime, shared by the scripts that build from it (packaging/gp2x/): the
# source package is downloaded once with `apt-get source --download-only`
# through an apt of its own (tools/private_apt.sh, in the download folder),
# and each folder asked for is taken from the upstream tarball once (those not
# taken yet in one pass), with those of Debian's patches
# (debian/patches/series) that change nothing but files inside it. The whole tree (about 1.5 GB unpacked) is never made.
# Usage: third_party/llvm/fetch.sh FOLDER...   e.g. compiler-rt/lib/builtins
#        libcxx libcxxabi libunwind
# Prints the path of the tree that holds the folders, each as
# TREE/FOLDER. Exits non-zero, saying why on stderr, when the source cannot be
# had, the tarball lacks a folder or one of the patches does not apply.
# The download is kept in third_party/llvm/download (not in git); remove it to
# fetch again.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../../tools/private_apt.sh
. "$root/tools/private_apt.sh"

package=llvm-toolchain-14
version=1:14.0.6-12
upstream=14.0.6
download="$here/download"
tree="$download/$package-$upstream"

[ $# -ge 1 ] || {
    echo "usage: $0 FOLDER..." >&2
    exit 2
}
for folder in "$@"; do
    case "$folder" in
    "" | /* | *..* | .*)
        echo "$folder: not a folder of the LLVM tree" >&2
        exit 2
        ;;
    esac
done

mkdir -p "$download"
exec 9>"$download/.lock"
flock -w 1800 9 || {
    echo "Waited 1800 s for the lock of $download" >&2
    exit 1
}

orig="$download/${package}_$upstream.orig.tar.xz"
debian="$download/${package}_${version#*:}.debian.tar.xz"
if [ ! -f "$download/.downloaded" ]; then
    private_apt_init "$download/apt" source
    rm -f "$download"/*.tar.* "$download"/*.dsc
    echo "Fetching Debian's source of $package $version (130 MB)" >&2
    if ! (cd "$download" && papt "$download/apt" apt-get source --download-only \
        "$package=$version" >&2); then
        echo "Debian's source of $package $version could not be had" >&2
        exit 1
    fi
    if [ ! -f "$orig" ] || [ ! -f "$debian" ]; then
        echo "apt-get source left no $(basename "$orig") and $(basename "$debian") in $download" >&2
        exit 1
    fi
    rm -rf "$download/debian"
    tar -xJf "$debian" -C "$download"
    date -u +%FT%TZ >"$download/.downloaded"
fi

mkdir -p "$tree"
# The folders not taken yet, all in one pass over the tarball (each pass
# unpacks the whole of its 130 MB).
missing=()
for folder in "$@"; do
    [ -f "$tree/.taken-$(printf '%s' "$folder" | tr / _)" ] || missing+=("$folder")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Taking ${missing[*]} from $(basename "$orig")" >&2
    work="$download/work"
    rm -rf "$work"
    mkdir -p "$work"
    members=()
    for folder in "${missing[@]}"; do
        members+=("${package}_$upstream/$folder")
    done
    if ! bounded 600 "the extraction of ${missing[*]}" tar -xJf "$orig" -C "$work" \
        "${members[@]}" >&2; then
        echo "$(basename "$orig") lacks one of the folders ${missing[*]}" >&2
        exit 1
    fi
    for folder in "${missing[@]}"; do
        # Debian's patches that touch this folder alone, in the series' order.
        while read -r name _; do
            case "$name" in
            "" | "#"*) continue ;;
            esac
            patch_file="$download/debian/patches/$name"
            [ -f "$patch_file" ] || continue
            files="$(sed -n 's/^+++ [^/]*\/\([^[:space:]]*\).*/\1/p' "$patch_file")"
            [ -n "$files" ] || continue
            if grep -qv "^$folder/" <<<"$files"; then
                continue
            fi
            if ! patch -d "$work/${package}_$upstream" -p1 -s --no-backup-if-mismatch -r - \
                <"$patch_file" >&2; then
                echo "Debian's patch $name does not apply to $folder" >&2
                exit 1
            fi
            echo "  $folder with Debian's $name" >&2
        done <"$download/debian/patches/series"
        rm -rf "${tree:?}/$folder"
        mkdir -p "$(dirname "$tree/$folder")"
        mv "$work/${package}_$upstream/$folder" "$tree/$folder"
        : >"$tree/.taken-$(printf '%s' "$folder" | tr / _)"
    done
    rm -rf "$work"
fi
echo "$tree"
