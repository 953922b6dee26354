#!/bin/bash
# The program and its whole unit and integration suite cross-built for the
# handheld's ARM processor against Debian's armel SDL and SDL_image
# (tests/arm/sysroot.sh) and the patched libvterm built with it, the suite run
# under qemu-arm with SDL's dummy video driver, the program's memory at the
# prompt measured, and the SD card bundle (tests/arm/bundle.sh) made and
# checked. Everything goes under build-arm.
# Extra arguments go to ctest, e.g. -R terminal.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build-arm"
build="$out/program"
started=$SECONDS

"$here/bundle.sh"
cmake --build "$build" -j"$(nproc)"

# No test may reach an X server: the dummy driver everywhere.
env -u DISPLAY SDL_VIDEODRIVER=dummy \
    ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 "$@"

"$here/memory.sh" "$out/bundle/dravilune" "$out/sysroot"

# The bundle: the ARM program, without the build tree's library path, beside
# the shipped files.
fail=0
folder="$out/bundle/dravilune"
for f in dravilune dravilune.ini background.png dravilune.gpe; do
    if [ ! -f "$folder/$f" ]; then
        echo "The bundle lacks $f" >&2
        fail=1
    fi
done
for f in dravilune.ini background.png; do
    cmp -s "$folder/$f" "$root/data/$f" || {
        echo "The bundle's $f differs from data/$f" >&2
        fail=1
    }
done
if ! readelf -h "$folder/dravilune" | grep -Eq 'Machine: +ARM$'; then
    echo "The bundled program is not an ARM program" >&2
    fail=1
fi
if readelf -d "$folder/dravilune" | grep -Eq 'R(UN)?PATH'; then
    echo "The bundled program keeps a library path of the build machine" >&2
    fail=1
fi
packed="$(tar -tzf "$out/dravilune-arm.tar.gz" | sort | tr '\n' ' ')"
expected="dravilune/ dravilune/background.png dravilune/dravilune dravilune/dravilune.gpe "
expected+="dravilune/dravilune.ini "
if [ "$packed" != "$expected" ]; then
    echo "The tarball holds: $packed" >&2
    fail=1
fi

# The launcher, started from elsewhere by its full path as the menu does, runs
# the program in its own folder on its configuration. A stand-in program
# records where and how it was started.
launch_dir="$(mktemp -d)"
mkdir "$launch_dir/card"
cp -p "$folder/dravilune.gpe" "$launch_dir/card/"
printf '#!/bin/sh\n{ pwd; echo "$@"; } > started\n' >"$launch_dir/card/dravilune"
chmod +x "$launch_dir/card/dravilune"
(cd / && "$launch_dir/card/dravilune.gpe")
if [ "$(cat "$launch_dir/card/started" 2>/dev/null)" != "$launch_dir/card"$'\n'"dravilune.ini" ]; then
    echo "The launcher did not start the program in its folder on dravilune.ini" >&2
    fail=1
fi
rm -rf "$launch_dir"

if [ $fail -ne 0 ]; then
    exit 1
fi
echo "Bundle checked: $folder"
echo "ARM step: $((SECONDS - started)) s"
