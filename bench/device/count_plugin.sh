#!/bin/bash
# qemu's instruction-counting plugin (tests/plugin/insn.c of Debian's qemu
# source) built for this machine's qemu-user, for the count of a program's own
# instructions under qemu-arm (bench/device_bench.py). The source package of
# the installed qemu-user's version (or, where the mirror does not serve it,
# the release's own) is downloaded once with `apt-get source --download-only`
# through an apt of its own in WORK; only the plugin and its header are taken
# from the tarball. Built again when the source's version changes.
# Usage: bench/device/count_plugin.sh WORK
# Prints the plugin's path. Exits non-zero, saying why on stderr, when the
# source cannot be had or the plugin does not build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../../tools/private_apt.sh
. "$root/tools/private_apt.sh"

[ $# -eq 1 ] || {
    echo "usage: $0 WORK" >&2
    exit 2
}
mkdir -p "$1/qemu-source"
dir="$(cd "$1/qemu-source" && pwd)"
plugin="$dir/libinsn.so"

if ! installed="$(dpkg-query -W -f '${source:Version}' qemu-user 2>/dev/null)" ||
    [ -z "$installed" ]; then
    echo "qemu-user is not installed (tools/install_deps.sh test installs it)" >&2
    exit 1
fi
if ! pkg-config --exists glib-2.0; then
    echo "glib's headers are not installed (libglib2.0-dev; tools/install_deps.sh test)" >&2
    exit 1
fi

exec 9>"$dir/.lock"
flock -w 900 9 || {
    echo "Waited 900 s for the lock of $dir" >&2
    exit 1
}
if [ -f "$plugin" ] && [ "$(cat "$dir/.built-for" 2>/dev/null)" = "$installed" ]; then
    echo "$plugin"
    exit 0
fi

rm -f "$dir"/*.tar.* "$dir"/*.dsc "$dir/.built-for"
private_apt_init "$dir/apt" source
echo "Fetching Debian's source of qemu $installed (24 MB)" >&2
if ! (cd "$dir" && papt "$dir/apt" apt-get source --download-only "qemu=$installed" >&2); then
    # The release's own suite: a security suite's list may name what its
    # mirror does not serve.
    suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    echo "qemu $installed could not be had; taking the source of ${suite:-the release}" >&2
    if ! (cd "$dir" && papt "$dir/apt" apt-get source --download-only "qemu${suite:+/$suite}" >&2); then
        echo "Debian's source of qemu could not be had" >&2
        exit 1
    fi
fi
orig="$(find "$dir" -maxdepth 1 -name 'qemu_*.orig.tar.*' | head -n 1)"
if [ -z "$orig" ]; then
    echo "apt-get source left no qemu_*.orig.tar.* in $dir" >&2
    exit 1
fi
rm -rf "$dir/tree"
mkdir -p "$dir/tree"
if ! bounded 300 "the extraction of qemu's plugin" tar -xf "$orig" -C "$dir/tree" \
    --strip-components=1 --wildcards '*/tests/plugin/insn.c' '*/include/qemu/qemu-plugin.h'; then
    echo "$(basename "$orig") lacks tests/plugin/insn.c or include/qemu/qemu-plugin.h" >&2
    exit 1
fi
# shellcheck disable=SC2046 # pkg-config's words
if ! cc -O2 -shared -fPIC -I "$dir/tree/include/qemu" $(pkg-config --cflags glib-2.0) \
    "$dir/tree/tests/plugin/insn.c" -o "$plugin.new" $(pkg-config --libs glib-2.0) >&2; then
    echo "qemu's instruction-counting plugin did not build" >&2
    exit 1
fi
mv "$plugin.new" "$plugin"
printf '%s\n' "$installed" >"$dir/.built-for"
echo "$plugin"
