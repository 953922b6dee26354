#!/bin/bash
# The GP2X program's runtime: musl from Debian's source with our patches for
# Linux 2.4 and the old ARM ABI (third_party/musl), and compiler-rt's builtins
# from Debian's LLVM source (third_party/llvm: compiler-rt/lib/builtins alone)
# with plain atomics (atomics.c), all for the ARM920T (ARMv4T, soft float),
# built by Debian's clang-14. Two prefixes, each with include/ and lib/:
#   OUT/sysroot         what the program is linked with
#   OUT/sysroot-guard   the same but musl's test build, whose system calls
#                       stop the program, naming the call, at any one Linux 2.4
#                       does not have: one object of libc.a compiled with
#                       SYSCALL_LINUX24_GUARD
# lib/ holds crt1.o crti.o crtn.o, libc.a (and musl's empty libm.a,
# libpthread.a...) and libclang_rt.builtins-arm.a; include/ musl's headers.
# bin/cc is the C compiler for builds that expect one (autoconf's): it
# compiles, and links when asked to, as below.
# The flags for the compiler are in OUT/sysroot/flags (one line), to be used
# as:   clang-14 $(cat OUT/sysroot/flags) -c ...   and linked as
#   clang-14 $(cat flags) -fuse-ld=lld -static -nostdlib PREFIX/lib/crt1.o
#     PREFIX/lib/crti.o OBJECTS... PREFIX/lib/libc.a
#     PREFIX/lib/libclang_rt.builtins-arm.a PREFIX/lib/crtn.o
# (cmake/gp2x.cmake does this for CMake with DRAVILUNE_GP2X_SYSROOT=PREFIX).
# Built once: while its inputs (this script, atomics.c, musl's version and
# patches, LLVM's version, the compiler) are unchanged, a second run only
# checks them. Logs in OUT/*.log.
# Usage: packaging/gp2x/runtime.sh OUT    (e.g. build-gp2x/runtime)
# RUNTIME_JOBS=N compiles with N jobs (default: half the cores, at least 2).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"

[ $# -eq 1 ] || {
    echo "usage: $0 OUT" >&2
    exit 2
}
mkdir -p "$1"
out="$(cd "$1" && pwd)"
jobs="${RUNTIME_JOBS:-$(($(nproc) / 2))}"
[ "$jobs" -ge 2 ] || jobs=2

cc=clang-14
for tool in "$cc" llvm-ar-14 llvm-ranlib-14 ld.lld-14 make patch; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing (tools/install_deps.sh gp2x installs it)" >&2
        exit 1
    }
done
target_flags=(--target=armv4t-linux-musleabi -mcpu=arm920t -mfloat-abi=soft -marm -fno-pic -fno-pie)

musl_tree="$("$root/third_party/musl/fetch.sh" "$out")"
llvm_tree="$("$root/third_party/llvm/fetch.sh" compiler-rt/lib/builtins)"
builtins_src="$llvm_tree/compiler-rt/lib/builtins"

stamp="$(
    cat "${BASH_SOURCE[0]}" "$here/atomics.c" "$musl_tree/.patched"
    echo "$llvm_tree"
    "$cc" --version
) | sha256sum)"
if [ "$(cat "$out/.built" 2>/dev/null)" = "$stamp" ]; then
    echo "The GP2X runtime in $out is up to date"
    exit 0
fi
started=$SECONDS
rm -f "$out/.built"

# musl, built once; the guarded prefix is the same but for libc.a's answer to
# a call Linux 2.4 lacks (src/internal/syscall_linux24.c), compiled with
# SYSCALL_LINUX24_GUARD in its place.
dir="$out/musl"
rm -rf "$dir" "$out/sysroot" "$out/sysroot-guard"
mkdir -p "$dir"
(cd "$dir" && CC="$cc ${target_flags[*]}" "$musl_tree/configure" --target=arm-linux-musleabi \
    --prefix="$out/sysroot" --disable-shared AR=llvm-ar-14 RANLIB=llvm-ranlib-14 \
    >"$out/musl.log" 2>&1) || {
    tail -n 5 "$out/musl.log" >&2
    echo "musl's configure failed (log: $out/musl.log)" >&2
    exit 1
}
# shellcheck disable=SC2016 # make's variables
if grep -q '^AOBJS = $(LOBJS)' "$dir/config.mak"; then
    echo "musl would build position-independent objects for libc.a" >&2
    exit 1
fi
answer=obj/src/internal/syscall_linux24.o
if ! bounded 1800 "musl's build" make -C "$dir" -j"$jobs" install-headers install-libs \
    >>"$out/musl.log" 2>&1 || ! rm "$dir/$answer" ||
    ! bounded 300 "musl's guard" make -C "$dir" CFLAGS=-DSYSCALL_LINUX24_GUARD "$answer" \
        >>"$out/musl.log" 2>&1; then
    grep -E "error|Error|failed" "$out/musl.log" | cut -c1-300 | tail -n 20 >&2
    echo "musl's build failed (log: $out/musl.log)" >&2
    exit 1
fi
cp -a "$out/sysroot" "$out/sysroot-guard"
llvm-ar-14 r "$out/sysroot-guard/lib/libc.a" "$dir/$answer"
grep -qa "stopped before it was issued" "$out/sysroot-guard/lib/libc.a" || {
    echo "The guarded libc.a holds no guard" >&2
    exit 1
}
if grep -qa "stopped before it was issued" "$out/sysroot/lib/libc.a"; then
    echo "The shipped libc.a holds the guard" >&2
    exit 1
fi

# Each prefix's flags and C compiler.
for prefix in sysroot sysroot-guard; do
    p="$out/$prefix"
    printf '%s\n' "${target_flags[*]} -nostdlibinc -isystem $p/include" >"$p/flags"
    mkdir -p "$p/bin"
    cat >"$p/bin/cc" <<CC
#!/bin/sh
# clang-14 for the GP2X on this prefix: compiles, and links statically unless
# -c, -S, -E or -M asks for no link.
link=yes
for arg in "\$@"; do
    case "\$arg" in
    -c | -S | -E | -M | -MM) link=no ;;
    esac
done
if [ \$link = no ]; then
    exec $cc ${target_flags[*]} -nostdlibinc -isystem $p/include "\$@"
fi
exec $cc ${target_flags[*]} -nostdlibinc -isystem $p/include -Wno-unused-command-line-argument \\
    --sysroot=$p -L$p/lib -fuse-ld=lld -static -nostdlib $p/lib/crt1.o $p/lib/crti.o "\$@" \\
    -Wl,--start-group $p/lib/libc.a $p/lib/libclang_rt.builtins-arm.a -Wl,--end-group $p/lib/crtn.o
CC
    chmod +x "$p/bin/cc"
done

# compiler-rt's builtins: its generic sources, with the ARM ones in place of
# those they replace, less the atomics of later cores (sync_*: ldrex/strex),
# the VFP ones (no floating-point unit) and the Thumb-1 tables; then the
# plain atomics.
objects="$out/builtins"
rm -rf "$objects"
mkdir -p "$objects"
arm_sources=(arm/fp_mode.c arm/bswapdi2.S arm/bswapsi2.S arm/clzdi2.S arm/clzsi2.S
    arm/comparesf2.S arm/divmodsi4.S arm/divsi3.S arm/modsi3.S arm/udivmodsi4.S
    arm/udivsi3.S arm/umodsi3.S arm/aeabi_cdcmp.S arm/aeabi_cdcmpeq_check_nan.c
    arm/aeabi_cfcmp.S arm/aeabi_cfcmpeq_check_nan.c arm/aeabi_dcmp.S arm/aeabi_div0.c
    arm/aeabi_drsub.c arm/aeabi_fcmp.S arm/aeabi_frsub.c arm/aeabi_idivmod.S
    arm/aeabi_ldivmod.S arm/aeabi_memcmp.S arm/aeabi_memcpy.S arm/aeabi_memmove.S
    arm/aeabi_memset.S arm/aeabi_uidivmod.S arm/aeabi_uldivmod.S)
replaced=" "
for f in "${arm_sources[@]}"; do
    base="$(basename "$f")"
    replaced+="${base%.*} "
done
sources=("${arm_sources[@]}")
generic="$(sed -n '/^set(GENERIC_SOURCES$/,/^)$/p' "$builtins_src/CMakeLists.txt" |
    sed -n 's/^ *\([a-z0-9_]*\.c\)$/\1/p')"
[ -n "$generic" ] || {
    echo "No GENERIC_SOURCES in $builtins_src/CMakeLists.txt" >&2
    exit 1
}
for f in $generic; do
    case "$f" in
    apple_versioning.c | os_version_check.c | trampoline_setup.c) continue ;;
    esac
    case "$replaced" in
    *" ${f%.c} "*) continue ;;
    esac
    sources+=("$f")
done
compile_builtin() {
    local f="$1" o
    o="$objects/$(printf '%s' "${f%.*}" | tr / _).o"
    "$cc" "${target_flags[@]}" -nostdlibinc -isystem "$out/sysroot/include" -O2 -std=c11 \
        -fno-builtin -fvisibility=hidden -fomit-frame-pointer -ffreestanding -w \
        -c "$builtins_src/$f" -o "$o"
}
export -f compile_builtin
export cc objects builtins_src out
export target_flags_line="${target_flags[*]}"
# shellcheck disable=SC2016 # expanded by the inner shell
if ! printf '%s\n' "${sources[@]}" | bounded 900 "the builtins' compiles" xargs -P "$jobs" -n 1 \
    bash -c 'target_flags=($target_flags_line); compile_builtin "$1"' _ >"$out/builtins.log" 2>&1; then
    grep -E "error|Error" "$out/builtins.log" | cut -c1-300 | tail -n 20 >&2
    echo "compiler-rt's builtins did not build (log: $out/builtins.log)" >&2
    exit 1
fi
"$cc" "${target_flags[@]}" -nostdlibinc -isystem "$out/sysroot/include" -O2 -ffreestanding \
    -Wall -Wextra -Werror -c "$here/atomics.c" -o "$objects/plain_atomics.o"
for prefix in sysroot sysroot-guard; do
    rm -f "$out/$prefix/lib/libclang_rt.builtins-arm.a"
    llvm-ar-14 rcs "$out/$prefix/lib/libclang_rt.builtins-arm.a" "$objects"/*.o
done

printf '%s\n' "$stamp" >"$out/.built"
echo "The GP2X runtime in $out: musl and the builtins for ARMv4T, $((SECONDS - started)) s"
