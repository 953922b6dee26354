#!/bin/bash
# The GP2X build's C++ library on an ARMv4T core: packaging/gp2x/libcxx.sh
# builds it over the GP2X runtime (musl and the builtins), the smoke program
# tests/gp2x/libcxx_smoke.cpp is linked statically with all three, objdump
# finds nothing in it the ARM920T lacks (packaging/gp2x/check_armv4t.sh), and
# it passes its checks under `qemu-arm -cpu ti925t`, alone in an empty folder;
# so does the same program over the runtime's test build of musl, which stops
# it at any system call Linux 2.4 does not have. That core is first shown to
# stop at an ARMv5 instruction, so that a pass means something.
# Usage: tests/gp2x/libcxx_test.sh RUNTIME OUT
#   RUNTIME  packaging/gp2x/runtime.sh's folder (its sysroot/ and sysroot-guard/)
#   OUT      the C++ library's build folder (e.g. build-gp2x/libcxx); the test's
#            programs go to OUT/test
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"

[ $# -eq 2 ] || {
    echo "Usage: $0 RUNTIME OUT" >&2
    exit 2
}
sysroot="$(cd "$1/sysroot" && pwd)"
guard="$(cd "$1/sysroot-guard" && pwd)"
command -v qemu-arm >/dev/null || {
    echo "qemu-arm is missing (tools/install_deps.sh test installs qemu-user)" >&2
    exit 1
}
prefix="$("$root/packaging/gp2x/libcxx.sh" "$sysroot" "$2")"
work="$(cd "$2" && pwd)/test"
rm -rf "$work"
mkdir -p "$work"
read -r -a c_flags <"$sysroot/flags"
read -r -a cxx_flags <"$prefix/flags"

# link SYSROOT OUTPUT OBJECT...: a static program of the objects over the
# runtime in SYSROOT.
link() {
    local libc="$1" output="$2"
    shift 2
    ld.lld-14 -static --gc-sections -o "$output" "$libc/lib/crt1.o" "$libc/lib/crti.o" "$@" \
        "$prefix/lib/libc++.a" "$libc/lib/libc.a" "$libc/lib/libclang_rt.builtins-arm.a" \
        "$libc/lib/crtn.o"
}

# run CPU PROGRAM ARGS...: under qemu's CPU in an empty folder of its own.
run() {
    local cpu="$1" folder program
    folder="$(mktemp -d "$work/run.XXXXXX")"
    cp "$2" "$folder/"
    program="$(basename "$2")"
    shift 2
    (cd "$folder" && bounded 120 "qemu-arm -cpu $cpu $program" qemu-arm -cpu "$cpu" "./$program" "$@")
}

failures=0

# The core stops at clz, which the ARM920T lacks, and an ARMv5 core runs it.
printf '%s\n' 'int main(void) { int r; __asm__(".arch armv5te\n clz %0, %1" : "=r"(r) : "r"(1)); return r != 31; }' \
    >"$work/clz.c"
clang-14 "${c_flags[@]}" -O2 -c "$work/clz.c" -o "$work/clz.o"
link "$sysroot" "$work/clz" "$work/clz.o"
status=0
run ti925t "$work/clz" >/dev/null 2>&1 || status=$?
if [ $status -ne 132 ]; then
    echo "FAIL qemu-arm -cpu ti925t ran clz (status $status, not SIGILL): it does not stand for the ARM920T"
    failures=$((failures + 1))
fi
status=0
run arm926 "$work/clz" >/dev/null 2>&1 || status=$?
if [ $status -ne 0 ]; then
    echo "FAIL the program of one clz fails on an ARMv5 core too (status $status)"
    failures=$((failures + 1))
fi

clang++-14 "${cxx_flags[@]}" "${c_flags[@]}" -std=c++17 -O2 -ffunction-sections -fdata-sections \
    -Wall -Wextra -Werror -c "$here/libcxx_smoke.cpp" -o "$work/libcxx_smoke.o"
link "$sysroot" "$work/libcxx_smoke" "$work/libcxx_smoke.o"
link "$guard" "$work/libcxx_smoke_guarded" "$work/libcxx_smoke.o"
if ! findings="$("$root/packaging/gp2x/check_armv4t.sh" "$work/libcxx_smoke")"; then
    echo "$findings" | head -n 20
    echo "FAIL the smoke program holds code the ARM920T cannot run"
    failures=$((failures + 1))
fi
for program in libcxx_smoke libcxx_smoke_guarded; do
    status=0
    output="$(run ti925t "$work/$program" . 2>&1)" || status=$?
    echo "$program: $output"
    if [ $status -ne 0 ] || ! grep -Eq '^[0-9]+ passed, 0 failed$' <<<"$output"; then
        echo "FAIL $program under qemu-arm -cpu ti925t (status $status)"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] || exit 1
echo "libc++ for the GP2X: the smoke program passed on the ARMv4T core"
