#!/bin/bash
# The GP2X program and its runtime (packaging/make_gp2x.sh, the bundle of
# packaging/make_bundles.sh gp2x), on qemu-arm's ti925t core, an ARMv4T that
# stops at any instruction the ARM920T lacks, with no sysroot:
#   - the runtime's own tests: runtime_test.c (the old ABI's calls, the thread
#     pointer, the clocks, signals, 64-bit offsets, pselect, the calls Linux
#     2.4 lacks answered unissued) and oabi_stat.c (stat64's layout), each
#     linked with the shipped C library and with the guarded one; the guarded
#     one stops a program at a call Linux 2.4 lacks, naming it; the C++
#     library's smoke test (libcxx_test.sh); IMG_Load on pictures of each kind
#     (image_test.c, image_fixtures.py), pixel for pixel;
#   - the instruction set: nothing later than ARMv4T in the program, its
#     guarded twin and the tests (packaging/gp2x/check_armv4t.sh, itself tested
#     on each kind of later instruction by check_armv4t_test.sh), and every
#     system call an old-ABI swi 0x9xxxxx;
#   - the bundle's program to its prompt, a typed echo into a file and exit
#     with status 0, and its first run's copy (tests/arm/static_test.py), its
#     system calls logged; the guarded program through the same session;
#   - the pseudo-terminal where /dev/ptmx cannot be had (ptys_test.sh): the
#     BSD pairs tried in glibc's order, the program's message without them;
#   - the bundle's files and dravilune.gpe: the program in its folder, then
#     the menu, but not after the program replaced itself by selector;
#   - the closing note: the calls the session made, the size stripped (at
#     most 3 MiB) and the memory at the prompt (tests/arm/memory.sh, at most
#     8 MiB).
# Usage: tests/gp2x/run.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
started=$SECONDS
out="$root/build-gp2x"
runtime="$out/runtime"
bundle="$root/build-bundles/dravilune-gp2x"
program="$out/program/dravilune"
guarded="$out/program/dravilune-guard"

"$root/packaging/make_bundles.sh" gp2x
work="$out/test"
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# run PROGRAM ARGS...: under the ARMv4T core in an empty folder of its own;
# the environment's GUARDED passes through.
run() {
    local folder
    folder="$(mktemp -d "$work/run.XXXXXX")"
    cp "$1" "$folder/"
    (cd "$folder" && bounded 120 "qemu-arm -cpu ti925t $(basename "$1")" \
        qemu-arm -cpu ti925t "./$(basename "$1")" "${@:2}")
}

# The runtime's tests, with each C library.
for variant in sysroot sysroot-guard; do
    for test in runtime_test oabi_stat; do
        "$runtime/$variant/bin/cc" -O2 -Wall -Wextra -Werror "$here/$test.c" \
            -o "$work/$test-$variant" 2>"$work/$test-$variant.log" || {
            cat "$work/$test-$variant.log"
            fail "$test.c did not build with the $variant C library"
            continue
        }
        status=0
        if [ "$variant" = sysroot-guard ]; then
            output="$(GUARDED=1 run "$work/$test-$variant" 2>&1)" || status=$?
        else
            output="$(run "$work/$test-$variant" 2>&1)" || status=$?
        fi
        if [ $status -ne 0 ] || ! grep -qx '0 failed' <<<"$output"; then
            grep -v '^ok ' <<<"$output"
            fail "$test with the $variant C library (status $status)"
        fi
    done
done
# Unguarded, the test asks for calls Linux 2.4 lacks: the guarded C library
# stops it at the first, naming it, before it reaches the kernel.
status=0
output="$(run "$work/runtime_test-sysroot-guard" 2>&1)" || status=$?
expected="Linux 2.4 has no system call 403 (clock_gettime64): stopped before it was issued"
if [ $status -ne 127 ] || ! grep -qxF "$expected" <<<"$output"; then
    echo "$output" | tail -n 3
    fail "the guarded C library let a call Linux 2.4 lacks through (status $status)"
fi
"$here/libcxx_test.sh" "$runtime" "$out/libcxx" || fail "the C++ library's smoke test"

# IMG_Load on pictures of each kind, pixel for pixel.
prefix="$out/libraries/prefix"
pictures="$work/pictures"
mkdir -p "$pictures"
"$here/image_fixtures.py" "$pictures" >"$work/pictures.expected"
if "$runtime/sysroot/bin/cc" -O2 -Wall -Wextra -Werror -I"$prefix/include/SDL" -I"$prefix/include" \
    "$here/image_test.c" -L"$prefix/lib" -lSDL_image -lpng16 -lz -lSDL -lm \
    -o "$pictures/image_test" 2>"$work/image_test.log"; then
    # shellcheck disable=SC2046 # the pictures' names, one word each
    (cd "$pictures" && bounded 120 "image_test" qemu-arm -cpu ti925t ./image_test \
        $(sed 's/:.*//' "$work/pictures.expected")) >"$work/pictures.got" 2>&1 || true
    diff "$work/pictures.expected" "$work/pictures.got" || fail "IMG_Load's pictures"
else
    cat "$work/image_test.log"
    fail "image_test.c did not build"
fi
"$here/check_armv4t_test.sh" || fail "the ARMv4T check on each kind of later instruction"

# The instruction set, and the system calls of the old ABI alone.
if ! findings="$("$root/packaging/gp2x/check_armv4t.sh" "$program" "$guarded" \
    "$work/runtime_test-sysroot" "$work/oabi_stat-sysroot")"; then
    echo "$findings" | head -n 20
    fail "code the ARM920T cannot run"
fi
for file in "$program" "$guarded" "$work/runtime_test-sysroot"; do
    calls="$(arm-linux-gnueabi-objdump -d "$file" | awk -F'\t' '$3 ~ /^(svc|swi)/ { print $4 }' | sort -u)"
    eabi="$(grep -Ev '^0x009[0-9a-f]{5}$' <<<"$calls" || true)"
    if [ -z "$calls" ] || [ -n "$eabi" ]; then
        fail "$file: system calls not of the old ABI: $(paste -sd' ' <<<"${eabi:-none at all}")"
    fi
done

# The bundle's program through a session, its calls logged; the guarded one.
strace="$work/session.strace"
bounded 600 "the GP2X program under qemu" "$root/tests/arm/static_test.py" --cpu ti925t \
    --strace "$strace" "$bundle/dravilune" || fail "the bundle's program under qemu-arm -cpu ti925t"
bounded 600 "the guarded GP2X program under qemu" "$root/tests/arm/static_test.py" --cpu ti925t \
    "$guarded" || fail "the guarded program's session under qemu-arm -cpu ti925t"
session_calls="$(grep -oE '(^|\))[0-9]+ [a-z_0-9]+\(' "$strace" | sed 's/^)//; s/^[0-9]* //; s/($//' |
    sort | uniq -c | sort -rn | awk '{ printf "%s%s %s", sep, $2, $1; sep = ", " }')"

# The console's fonts and their licences every bundle carries (packaging/fonts.sh).
bundle_fonts=(fonts/Uni2-Terminus12x6.psf fonts/Uni2-Terminus16.psf fonts/Uni2-Terminus20x10.psf
    fonts/Uni2-Terminus24x12.psf fonts/Uni2-Terminus28x14.psf fonts/Uni2-Terminus32x16.psf fonts/unifont.psf
    fonts/Uni2-TerminusBold16.psf fonts/Uni2-TerminusBold20x10.psf fonts/Uni2-TerminusBold24x12.psf
    fonts/Uni2-TerminusBold28x14.psf fonts/Uni2-TerminusBold32x16.psf
    licenses/console-setup.copyright licenses/console-setup-fonts.copyright licenses/xfonts-unifont.copyright)
# The pseudo-terminal where /dev/ptmx cannot be had.
"$here/ptys_test.sh" "$work" "$bundle/dravilune" "$guarded" || fail "the pseudo-terminals without /dev/ptmx"

# The bundle's files and its launcher.
for f in dravilune.ini background.png; do
    cmp -s "$bundle/$f" "$root/data/$f" || fail "the bundle's $f differs from data/$f"
done
packed="$(tar -tzf "$root/build-bundles/dravilune-gp2x.tar.gz" | sort | paste -sd' ' -)"
want="$(printf 'dravilune-gp2x/%s\n' "" background.png dravilune dravilune.gpe dravilune.ini \
    fonts/ licenses/ "${bundle_fonts[@]}" |
    sort | paste -sd' ' -)"
[ "$packed" = "$want" ] || fail "dravilune-gp2x.tar.gz holds: $packed"

# launch STAND_IN: dravilune.gpe started from elsewhere by its full path, as
# the menu does, with a stand-in program (shell text) and a menu of the test's
# that records its start; prints what both recorded.
launch() {
    local dir
    dir="$(mktemp -d "$work/launch.XXXXXX")"
    mkdir "$dir/card" "$dir/menu"
    cp -p "$bundle/dravilune.gpe" "$dir/card/"
    printf '#!/bin/sh\n%s\n' "$1" >"$dir/card/dravilune"
    printf '#!/bin/sh\n{ echo selector "$@"; pwd; } >>../events; sleep 2\n' >"$dir/card/selector"
    printf '#!/bin/sh\n{ echo menu; pwd; } >>%s/events\n' "$dir" >"$dir/menu/gp2xmenu"
    chmod +x "$dir/card/dravilune" "$dir/card/selector" "$dir/menu/gp2xmenu"
    (cd / && GP2X_MENU_DIR="$dir/menu" bounded 60 "dravilune.gpe" "$dir/card/dravilune.gpe") ||
        echo "status $?"
    sed -e "s|^$dir/card\$|CARD|" -e "s|^$dir/menu\$|MENU|" "$dir/events" 2>/dev/null | paste -sd, -
}
got="$(launch '{ echo program "$@"; pwd; } >>../events; exit 3')"
[ "$got" = "program dravilune.ini,CARD,menu,MENU" ] ||
    fail "dravilune.gpe: the program in its folder, then the menu; got: $got"
got="$(launch '{ echo program "$@"; pwd; } >>../events; exec ./selector selector.conf')"
[ "$got" = "program dravilune.ini,CARD,selector selector.conf,CARD" ] ||
    fail "dravilune.gpe after the program replaced itself by selector: no menu; got: $got"

# The closing note.
size="$(stat -c %s "$bundle/dravilune")"
[ "$size" -le $((3 * 1024 * 1024)) ] || fail "the stripped program is $size bytes, more than 3 MiB"
memory="$(QEMU_CPU=ti925t "$root/tests/arm/memory.sh" "$bundle" - "$program" 2>&1)" ||
    fail "the memory at the prompt: $memory"
echo "== GP2X: $bundle/dravilune, $size bytes stripped"
echo "$memory"
echo "The session's system calls (qemu-arm -strace, with the count of each): $session_calls"
if [ $failures -ne 0 ]; then
    echo "FAIL GP2X: $failures"
    exit 1
fi
echo "GP2X checked: the program, its guarded twin, the runtime and the bundle, $((SECONDS - started)) s"
