#!/bin/bash
# The classic SDL 1.2 for the self-contained programs: Debian's source package
# of the version they are built against, fetched once with `apt-get source`
# through an apt of its own (tools/private_apt.sh, in the download folder),
# unpacked by dpkg-source with the package's own patches applied, then ours
# (third_party/sdl/patches, in the order of its series file), and its build
# files made anew as its debian/rules makes them (autoreconf with the package's
# aclocal and libtoolize options), so that the patches to configure.in count
# and config.sub knows every ARM target.
# Usage: third_party/sdl/fetch.sh
# Prints the path of the prepared source tree; builds go outside it (VPATH).
# Exits non-zero, saying why on stderr, when the source cannot be had.
# The download is kept in third_party/sdl/download (not in git); remove it to
# fetch again. The tree's stamp (.prepared) names the version and our patches'
# checksum: when the patches change, the tree is prepared anew, and the builds
# that take the stamp into theirs are configured anew.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../../tools/private_apt.sh
. "$root/tools/private_apt.sh"

package=libsdl1.2
version=1.2.15+dfsg2-8
upstream=1.2.15+dfsg2
download="$here/download"
tree="$download/$package-$upstream"
patches="$here/patches"

# The series file, then each patch it names, in its order.
series=()
while IFS= read -r line; do
    case "$line" in
    '' | '#'*) continue ;;
    esac
    [ -f "$patches/$line" ] || {
        echo "$patches/series names $line, which is not there" >&2
        exit 1
    }
    series+=("$line")
done <"$patches/series"
stamp="$version patches $(cd "$patches" && cat series "${series[@]}" | sha256sum | cut -d' ' -f1)"

mkdir -p "$download"
exec 9>"$download/.lock"
flock -w 900 9 || {
    echo "Waited 900 s for the lock of $download" >&2
    exit 1
}
if [ "$(cat "$tree/.prepared" 2>/dev/null)" = "$stamp" ]; then
    echo "$tree"
    exit 0
fi

for tool in autoreconf aclocal libtoolize dpkg-source patch; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing (tools/install_deps.sh static installs it)" >&2
        exit 1
    }
done

private_apt_init "$download/apt" source
work="$download/work"
rm -rf "$work" "$tree"
mkdir -p "$work"
echo "Fetching Debian's source of $package $version" >&2
if ! (cd "$work" && papt "$download/apt" apt-get source "$package=$version" >&2); then
    echo "Debian's source of $package $version could not be had" >&2
    exit 1
fi
[ -f "$work/$package-$upstream/configure.in" ] || {
    echo "apt-get source made no $package-$upstream/configure.in in $work" >&2
    exit 1
}
for p in "${series[@]}"; do
    if ! patch -d "$work/$package-$upstream" -p1 -N --no-backup-if-mismatch -s \
        <"$patches/$p" >"$work/patch.log" 2>&1; then
        cat "$work/patch.log" >&2
        echo "Our patch $p does not apply to $package $version" >&2
        exit 1
    fi
done
echo "Making the build files of $package anew (autoreconf)" >&2
if ! (cd "$work/$package-$upstream" && AUTOHEADER=true \
    ACLOCAL="aclocal --force --install -I /usr/share/aclocal/ -I acinclude" \
    LIBTOOLIZE="libtoolize -fi" bounded 600 "autoreconf of $package" autoreconf -fi \
    >"$work/autoreconf.log" 2>&1); then
    cat "$work/autoreconf.log" >&2
    echo "autoreconf of $package failed" >&2
    exit 1
fi
printf '%s\n' "$stamp" >"$work/$package-$upstream/.prepared"
mv "$work/$package-$upstream" "$tree"
rm -rf "$work"
echo "$tree"
