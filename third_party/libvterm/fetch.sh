#!/bin/bash
# Prepares libvterm for a build tree: Debian's source package of the version the
# program is written against, fetched once with `apt-get source` through an apt
# configuration of its own (a deb-src line for the Debian mirror the machine's
# apt sources name, its lists and cache in the download folder: the machine's
# sources, lists and cache stay as they are), then copied into DEST/source with
# the patches of patches/series applied on top of Debian's own.
# Usage: third_party/libvterm/fetch.sh [--without PATCH]... DEST
#   --without PATCH  leaves that patch of the series out (to see what it mends)
# Prints one line naming the version and the patches applied. Exits non-zero,
# saying why on stderr, when the source cannot be had.
# The download is kept in third_party/libvterm/download (not in git); remove it
# to fetch again.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
package=libvterm
version=0.1.4-1
upstream=0.1.4
download="$here/download"
series="$here/patches/series"

usage() {
    echo "usage: $0 [--without PATCH]... DEST" >&2
    exit 2
}

without=()
while [ $# -gt 1 ]; do
    case "$1" in
    --without)
        without+=("$2")
        shift 2
        ;;
    *) usage ;;
    esac
done
[ $# -eq 1 ] || usage
case "$1" in
-*) usage ;;
esac
mkdir -p "$1"
dest="$(cd "$1" && pwd)"

# The patch names of the series in order: blank lines and comments skipped.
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
done <"$series"
for name in ${without[@]+"${without[@]}"}; do
    case " ${patches[*]} " in
    *" $name "*) ;;
    *)
        echo "--without $name: no such patch in the series" >&2
        exit 2
        ;;
    esac
done

# The Debian mirror of the machine's own apt sources for this release: an entry
# naming the release, or else one whose lists say they are Debian's.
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

# Fetches and unpacks the source package into the download folder.
fetch() {
    local uri codename keyring="" opts work
    if ! { read -r uri && read -r codename; } < <(mirror); then
        echo "No Debian mirror for this release in the machine's apt sources" >&2
        return 1
    fi
    if [ -f /usr/share/keyrings/debian-archive-keyring.gpg ]; then
        keyring="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
    fi
    work="$download/work"
    rm -rf "$work"
    mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
    printf 'deb-src %s%s %s main\n' "$keyring" "$uri" "$codename" >"$work/sources.list"
    opts=(-q -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
        -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
        -o Acquire::Languages=none)
    # apt hands downloads to its own user, who may not write here.
    if [ "$(id -u)" -eq 0 ]; then
        opts+=(-o APT::Sandbox::User=root)
    fi
    echo "Fetching Debian's source of $package $version from $uri ($codename)" >&2
    apt-get "${opts[@]}" update >&2 || return 1
    (cd "$work/src" && apt-get "${opts[@]}" source "$package=$version" >&2) || return 1
    [ -d "$work/src/$package-$upstream/src" ] || return 1
    rm -rf "$download/$package-$upstream"
    mv "$work/src/$package-$upstream" "$download/"
    mv "$work/src/"*.dsc "$work/src/"*.tar.* "$download/"
    rm -rf "$work"
}

mkdir -p "$download"
exec 9>"$download/.lock"
flock 9
pristine="$download/$package-$upstream"
if [ ! -f "$download/${package}_$version.dsc" ] || [ ! -d "$pristine/src" ]; then
    if ! fetch; then
        echo "Debian's source of $package $version could not be had" >&2
        exit 1
    fi
fi

# What DEST/source was made from: unchanged, it stays as it is.
applied=()
for name in "${patches[@]}"; do
    case " ${without[*]-} " in
    *" $name "*) continue ;;
    esac
    applied+=("$name")
done
stamp="$(
    echo "$version"
    for name in ${applied[@]+"${applied[@]}"}; do
        echo "$name"
        cat "$here/patches/$name"
    done | sha256sum
)"
if [ "$(cat "$dest/source/.patched" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$dest/source.new"
    # Fresh times: whatever was built from an earlier tree is built again.
    cp -R "$pristine" "$dest/source.new"
    for name in ${applied[@]+"${applied[@]}"}; do
        if ! patch -d "$dest/source.new" -p1 --batch --forward --no-backup-if-mismatch -s \
            <"$here/patches/$name" >&2; then
            echo "$name does not apply to $package $version" >&2
            exit 1
        fi
    done
    # The package's Makefile makes the encoding tables (src/encoding/*.inc)
    # from .tbl files; the release tarball ships them made, and no patch
    # touches them.
    for inc in DECdrawing uk; do
        [ -f "$dest/source.new/src/encoding/$inc.inc" ] || {
            echo "The source lacks its encoding table src/encoding/$inc.inc" >&2
            exit 1
        }
    done
    printf '%s\n' "$stamp" >"$dest/source.new/.patched"
    rm -rf "$dest/source"
    mv "$dest/source.new" "$dest/source"
fi

names="$(printf '%s\n' ${applied[@]+"${applied[@]}"} | sed 's/\.patch$//' | paste -sd, - | sed 's/,/, /g')"
echo "Debian's source $version with ${#applied[@]} patches${names:+ ($names)}"
