#!/bin/bash
# Builds the GP2X program: one static file for the ARM920T (ARMv4T, soft
# float, ARM code) whose system calls are the old ARM ABI's and only those
# Linux 2.4 has, from Debian's packages and Debian's source packages alone,
# in build-gp2x/:
#   runtime/    musl with our patches and compiler-rt's builtins
#               (packaging/gp2x/runtime.sh)
#   libraries/  zlib, libpng, SDL 1.2 with the GP2X pad, IMG_Load
#               (packaging/gp2x/libraries.sh)
#   libcxx/     libc++ and libc++abi (packaging/gp2x/libcxx.sh)
#   program/dravilune        the program (not stripped), cmake/gp2x.cmake
#   program/dravilune-guard  the same objects linked with musl's test build,
#               which stops the program, naming the call, at any system call
#               Linux 2.4 does not have
# Each part is built once and reused while its inputs are unchanged; the
# libraries and the C++ library are built side by side. Logs in
# build-gp2x/*.log.
# Usage: packaging/make_gp2x.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
# shellcheck source=../tools/bounded.sh
. "$root/tools/bounded.sh"
out="$root/build-gp2x"
started=$SECONDS

"$root/tools/install_deps.sh" gp2x
mkdir -p "$out"
# The LLVM folders of the runtime and of libcxx.sh, taken in one pass over the
# tarball (each pass unpacks all of it).
"$root/third_party/llvm/fetch.sh" compiler-rt/lib/builtins libcxx libcxxabi runtimes cmake \
    llvm/cmake >/dev/null
"$here/gp2x/runtime.sh" "$out/runtime"

"$here/gp2x/libraries.sh" "$out/runtime" "$out/libraries" >"$out/libraries.log" 2>&1 &
libraries_pid=$!
"$here/gp2x/libcxx.sh" "$out/runtime/sysroot" "$out/libcxx" >"$out/libcxx.log" 2>&1 &
libcxx_pid=$!
fail=0
reap_within "$libraries_pid" 1800 "the GP2X libraries" || {
    tail -n 20 "$out/libraries.log" >&2
    fail=1
}
reap_within "$libcxx_pid" 1800 "the GP2X C++ library" || {
    tail -n 20 "$out/libcxx.log" >&2
    fail=1
}
[ $fail -eq 0 ] || exit 1
tail -n 1 "$out/libraries.log"

# The program, at -O2: at -O3 it is larger for the ARM920T's 16 KiB caches and
# takes longer to build. A fresh cache: pkg-config is asked again.
build="$out/program"
rm -f "$build/CMakeCache.txt"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/gp2x.cmake" \
    -DDRAVILUNE_GP2X_SYSROOT="$out/runtime/sysroot" -DDRAVILUNE_GP2X_CXX_PREFIX="$out/libcxx/prefix" \
    -DDRAVILUNE_GP2X_PREFIX="$out/libraries/prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DDRAVILUNE_TESTS=OFF -DDRAVILUNE_BENCH=OFF >"$out/cmake.log"
bounded 1800 "the GP2X program's build" cmake --build "$build" -j"$(nproc)" --target dravilune \
    >"$out/link.log" 2>&1 || {
    grep -E "error|undefined" "$out/link.log" | cut -c1-300 | tail -n 30 >&2
    echo "The GP2X program did not build (log: $out/link.log)" >&2
    exit 1
}

# The guarded program: the program's link line with the runtime's test build
# in place of the shipped one.
link_line="$build/CMakeFiles/dravilune.dir/link.txt"
guard_line="$(sed -e "s|$out/runtime/sysroot/|$out/runtime/sysroot-guard/|g" \
    -e 's| -o dravilune | -o dravilune-guard |' "$link_line")"
grep -q -- '-o dravilune-guard ' <<<"$guard_line" || {
    echo "$link_line does not name the output dravilune" >&2
    exit 1
}
(cd "$build" && bash -c "$guard_line") >>"$out/link.log" 2>&1 || {
    tail -n 20 "$out/link.log" >&2
    echo "The guarded GP2X program did not link (log: $out/link.log)" >&2
    exit 1
}

for program in "$build/dravilune" "$build/dravilune-guard"; do
    if readelf -d "$program" | grep -q '(NEEDED)' || readelf -l "$program" | grep -q INTERP; then
        echo "$program is not self-contained" >&2
        exit 1
    fi
    readelf -A "$program" | grep -Eq 'Tag_CPU_arch: +v4T$' || {
        echo "$program is not marked as ARMv4T code:" >&2
        readelf -A "$program" | grep Tag_CPU >&2
        exit 1
    }
done
echo "gp2x: $build/dravilune ($(stat -c %s "$build/dravilune") bytes, not stripped)" \
    "and dravilune-guard, $((SECONDS - started)) s"
