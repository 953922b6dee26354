#!/bin/bash
# The C++ library of the GP2X program: LLVM's libc++ and libc++abi from
# Debian's llvm-toolchain-14 source package, compiled by Debian's clang for
# ARMv4T (the ARM920T) in ARM state with software floating point, over the
# GP2X's C library (musl). Static archives alone, and only what the program
# uses: no exceptions (so no unwinder), no RTTI, no threads, no filesystem
# library, no random device, no experimental library; the locale stays, since
# <sstream> and <fstream> need it, and with it the wide characters (libc++ 14
# finds musl's mbstate_t only through <wchar.h>).
#
# Usage: packaging/gp2x/libcxx.sh SYSROOT OUT
#   SYSROOT  the C library's prefix as packaging/gp2x/runtime.sh makes it: its
#            include/, and its flags file (one line: the target's flags and
#            the include folder), which every compile here starts with
#   OUT      this build's folder (made when missing), e.g. build-gp2x/libcxx
# Makes OUT/prefix, in the same layout:
#   OUT/prefix/include/c++/v1/   libc++'s headers (its __config_site included)
#   OUT/prefix/lib/libc++.a      libc++ with libc++abi merged in
#   OUT/prefix/lib/libc++abi.a   libc++abi alone
#   OUT/prefix/flags             the flags a C++ compile adds to SYSROOT's,
#                                before them (libc++'s headers come first)
# and prints OUT/prefix. A C++ program is compiled and linked with
#   clang++-14 $(cat OUT/prefix/flags) $(cat SYSROOT/flags) -c ...
#   ld.lld-14 -static SYSROOT/lib/crt1.o SYSROOT/lib/crti.o OBJECTS...
#     OUT/prefix/lib/libc++.a SYSROOT/lib/libc.a
#     SYSROOT/lib/libclang_rt.builtins-arm.a SYSROOT/lib/crtn.o
# (libc++.a needs nothing but the C library and the compiler's builtins;
# cmake/gp2x.cmake does this with DRAVILUNE_GP2X_CXX_PREFIX=OUT/prefix).
# The archives are checked by packaging/gp2x/check_armv4t.sh before the prefix
# counts as built: ARMv4T instructions alone, no kernel helper, no atomic call.
#
# The source's few folders needed come from third_party/llvm/fetch.sh (Debian's
# llvm-toolchain-14, 130 MB, downloaded once for the runtime's builtins and
# this, with Debian's patches to those folders). Everything is reused while
# this script, the fetch script, the compiler and the C library's headers and
# flags are unchanged. Compiles run LIBCXX_JOBS at once (default:
# the number of cores). The log of a build is OUT/build.log.
# Exits non-zero, saying why on stderr, when the source cannot be had or a step
# fails.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"

if [ $# -ne 2 ]; then
    echo "Usage: $0 SYSROOT OUT" >&2
    exit 2
fi
libc="$(cd "$1" && pwd)"
if [ ! -f "$libc/include/stdlib.h" ] || [ ! -f "$libc/flags" ]; then
    echo "$libc has no include/stdlib.h and flags: not the GP2X runtime's prefix" >&2
    exit 1
fi
read -r -a libc_flags <"$libc/flags"
mkdir -p "$2"
out="$(cd "$2" && pwd)"

# The parts of Debian's LLVM source the build reads.
parts=(libcxx libcxxabi runtimes cmake llvm/cmake)
target=armv4t-linux-musleabi
# With no threads, a function's static is guarded by a plain flag: read as an
# atomic, each guard would be a call to __sync_val_compare_and_swap_1, which
# Linux's own builtins serve through the kernel's user helpers (Linux 2.4 has
# none). The flags a C++ compile adds have it too.
cxx_flags=(-fno-exceptions -fno-rtti -fno-threadsafe-statics)
compile_flags=("${libc_flags[@]}" -ffunction-sections -fdata-sections -fno-threadsafe-statics)
cmake_options=(
    -DLLVM_ENABLE_RUNTIMES="libcxx;libcxxabi"
    -DLLVM_INCLUDE_TESTS=OFF -DLLVM_INCLUDE_DOCS=OFF
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-O2 -DCMAKE_CXX_FLAGS_RELEASE=-O2
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=arm
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_ASM_COMPILER=clang-14
    "-DCMAKE_C_COMPILER_TARGET=$target" "-DCMAKE_CXX_COMPILER_TARGET=$target"
    "-DCMAKE_ASM_COMPILER_TARGET=$target"
    -DCMAKE_AR="$(command -v llvm-ar-14 || true)" -DCMAKE_RANLIB="$(command -v llvm-ranlib-14 || true)"
    # Nothing links here (there is no C library to link yet), so the checks for
    # libraries to link are answered, not probed.
    -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
    -DLIBCXX_HAS_PTHREAD_LIB=OFF -DLIBCXX_HAS_RT_LIB=OFF -DLIBCXX_HAS_C_LIB=OFF -DLIBCXX_HAS_M_LIB=OFF
    -DLIBCXXABI_HAS_PTHREAD_LIB=OFF -DLIBCXXABI_HAS_C_LIB=OFF -DLIBCXXABI_HAS_GCC_S_LIB=OFF
    -DLIBCXX_ENABLE_SHARED=OFF -DLIBCXXABI_ENABLE_SHARED=OFF
    -DLIBCXX_ENABLE_EXCEPTIONS=OFF -DLIBCXXABI_ENABLE_EXCEPTIONS=OFF
    -DLIBCXX_ENABLE_RTTI=OFF
    -DLIBCXX_ENABLE_THREADS=OFF -DLIBCXXABI_ENABLE_THREADS=OFF -DLIBCXX_ENABLE_MONOTONIC_CLOCK=OFF
    -DLIBCXX_ENABLE_FILESYSTEM=OFF -DLIBCXX_ENABLE_RANDOM_DEVICE=OFF
    -DLIBCXX_ENABLE_EXPERIMENTAL_LIBRARY=OFF
    -DLIBCXX_ENABLE_INCOMPLETE_FEATURES=OFF -DLIBCXX_ENABLE_DEBUG_MODE_SUPPORT=OFF
    -DLIBCXX_HAS_MUSL_LIBC=ON
    -DLIBCXX_USE_COMPILER_RT=ON -DLIBCXXABI_USE_COMPILER_RT=ON -DLIBCXXABI_USE_LLVM_UNWINDER=OFF
    -DLIBCXX_CXX_ABI=libcxxabi -DLIBCXX_ENABLE_STATIC_ABI_LIBRARY=ON
    -DLIBCXXABI_ENABLE_ASSERTIONS=OFF
    -DLIBCXX_INCLUDE_TESTS=OFF -DLIBCXXABI_INCLUDE_TESTS=OFF
    -DLIBCXX_INCLUDE_BENCHMARKS=OFF -DLIBCXX_INCLUDE_DOCS=OFF
)

for tool in clang-14 clang++-14 llvm-ar-14 llvm-ranlib-14 cmake make; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing (tools/install_deps.sh gp2x installs it)" >&2
        exit 1
    }
done

exec 9>"$out/.lock"
flock -w 1800 9 || {
    echo "Waited 1800 s for the lock of $out" >&2
    exit 1
}

tree="$("$root/third_party/llvm/fetch.sh" "${parts[@]}")"

# What the build is made from; a change builds it anew.
libc_headers="$(cd "$libc/include" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum)"
stamp="$(
    printf '%s\n' "$tree" "$libc" "$libc_headers" "${libc_flags[*]}"
    cat "${BASH_SOURCE[0]}" "$here/check_armv4t.sh" "$root/third_party/llvm/fetch.sh"
    clang-14 --version
) | sha256sum)"
prefix="$out/prefix"
if [ "$(cat "$prefix/.built" 2>/dev/null)" = "$stamp" ]; then
    echo "$prefix"
    exit 0
fi
started=$SECONDS

# Configured and built out of the source tree, installed into a fresh prefix.
build="$out/build"
log="$out/build.log"
rm -rf "$build" "$prefix"
echo "Configuring libc++ and libc++abi for $target" >&2
bounded 600 "cmake of libc++ for $target" cmake -G "Unix Makefiles" -S "$tree/runtimes" -B "$build" \
    "${cmake_options[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="${compile_flags[*]}" -DCMAKE_CXX_FLAGS="${compile_flags[*]}" \
    -DCMAKE_ASM_FLAGS="${compile_flags[*]}" >"$log" 2>&1 || {
    tail -n 30 "$log" >&2
    echo "cmake of libc++ for $target failed (log: $log)" >&2
    exit 1
}
echo "Building libc++ and libc++abi" >&2
bounded 1800 "the build of libc++ for $target" make -C "$build" -j"${LIBCXX_JOBS:-$(nproc)}" \
    install-cxx install-cxxabi >>"$log" 2>&1 || {
    tail -n 30 "$log" >&2
    echo "The build of libc++ for $target failed (log: $log)" >&2
    exit 1
}
for a in libc++.a libc++abi.a; do
    [ -f "$prefix/lib/$a" ] || {
        echo "The build of libc++ installed no lib/$a (log: $log)" >&2
        exit 1
    }
done
[ -f "$prefix/include/c++/v1/__config_site" ] || {
    echo "The build of libc++ installed no include/c++/v1/__config_site (log: $log)" >&2
    exit 1
}
"$here/check_armv4t.sh" "$prefix/lib/libc++.a" "$prefix/lib/libc++abi.a" || {
    echo "libc++ for $target holds code the ARM920T cannot run" >&2
    exit 1
}
printf '%s\n' "-nostdinc++ -isystem $prefix/include/c++/v1 ${cxx_flags[*]}" >"$prefix/flags"
printf '%s\n' "$stamp" >"$prefix/.built"
echo "libc++ for $target built in $((SECONDS - started)) s" >&2
echo "$prefix"
