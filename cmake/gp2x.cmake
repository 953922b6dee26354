# The GP2X program: Debian's clang-14 and lld for the ARM920T (ARMv4T, soft
# float, ARM code), on the runtime of packaging/gp2x/runtime.sh (musl for
# Linux 2.4 and the old ARM ABI, compiler-rt's builtins), linked statically
# with no library of the build machine.
#   DRAVILUNE_GP2X_SYSROOT   the runtime's prefix (OUT/sysroot or
#                            OUT/sysroot-guard): include/, lib/
#   DRAVILUNE_GP2X_PREFIX    the libraries' prefix (SDL, SDL_image, libpng,
#                            zlib), searched by pkg-config and find_*;
#                            optional, for the runtime's own builds
#   DRAVILUNE_GP2X_CXX_PREFIX  libc++'s prefix (packaging/gp2x/libcxx.sh's
#                            OUT/prefix: include/c++/v1, lib/libc++.a,
#                            lib/libc++abi.a); the libraries' prefix when not
#                            given
# C++ programs link libc++ and libc++abi from libc++'s prefix, compiled as they
# are: no exceptions (there is no unwinder), no RTTI, and statics guarded by a
# plain flag (one thread).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAVILUNE_GP2X_SYSROOT DRAVILUNE_GP2X_PREFIX
     DRAVILUNE_GP2X_CXX_PREFIX)
if(NOT DRAVILUNE_GP2X_SYSROOT)
  message(FATAL_ERROR "cmake/gp2x.cmake needs DRAVILUNE_GP2X_SYSROOT")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET armv4t-linux-musleabi)
set(CMAKE_CXX_COMPILER_TARGET armv4t-linux-musleabi)
set(CMAKE_ASM_COMPILER_TARGET armv4t-linux-musleabi)
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")
set(CMAKE_STRIP llvm-strip-14 CACHE FILEPATH "")

set(_gp2x_sysroot ${DRAVILUNE_GP2X_SYSROOT})
set(_gp2x_flags "-mcpu=arm920t -mfloat-abi=soft -marm -fno-pic -fno-pie -D_FILE_OFFSET_BITS=64")
set(_gp2x_includes "-nostdlibinc -isystem ${_gp2x_sysroot}/include")
set(_gp2x_libs "")
set(_gp2x_cxx_flags "")
if(NOT DRAVILUNE_GP2X_CXX_PREFIX)
  set(DRAVILUNE_GP2X_CXX_PREFIX ${DRAVILUNE_GP2X_PREFIX})
endif()
if(DRAVILUNE_GP2X_CXX_PREFIX)
  string(PREPEND _gp2x_includes "-nostdinc++ -isystem ${DRAVILUNE_GP2X_CXX_PREFIX}/include/c++/v1 ")
  set(_gp2x_libs "-L${DRAVILUNE_GP2X_CXX_PREFIX}/lib")
  set(_gp2x_cxx_flags "-fno-exceptions -fno-rtti -fno-threadsafe-statics")
endif()
if(DRAVILUNE_GP2X_PREFIX)
  string(APPEND _gp2x_libs " -L${DRAVILUNE_GP2X_PREFIX}/lib")
endif()
set(CMAKE_C_FLAGS_INIT "${_gp2x_flags} -nostdlibinc -isystem ${_gp2x_sysroot}/include")
set(CMAKE_CXX_FLAGS_INIT "${_gp2x_flags} ${_gp2x_includes} ${_gp2x_cxx_flags}")
set(CMAKE_ASM_FLAGS_INIT "${_gp2x_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "--sysroot=${_gp2x_sysroot} -fuse-ld=lld -static -nostdlib -Wl,--gc-sections -Wno-unused-command-line-argument ${_gp2x_libs} -L${_gp2x_sysroot}/lib ${_gp2x_sysroot}/lib/crt1.o ${_gp2x_sysroot}/lib/crti.o")
set(_gp2x_c_runtime
    "${_gp2x_sysroot}/lib/libc.a ${_gp2x_sysroot}/lib/libclang_rt.builtins-arm.a ${_gp2x_sysroot}/lib/crtn.o")
set(CMAKE_C_STANDARD_LIBRARIES "${_gp2x_c_runtime}" CACHE STRING "" FORCE)
if(DRAVILUNE_GP2X_CXX_PREFIX)
  set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,--start-group -lc++ -lc++abi ${_gp2x_c_runtime} -Wl,--end-group"
      CACHE STRING "" FORCE)
else()
  set(CMAKE_CXX_STANDARD_LIBRARIES "${_gp2x_c_runtime}" CACHE STRING "" FORCE)
endif()

set(CMAKE_FIND_ROOT_PATH ${_gp2x_sysroot} ${DRAVILUNE_GP2X_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
if(DRAVILUNE_GP2X_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${DRAVILUNE_GP2X_PREFIX}/lib/pkgconfig)
else()
  set(ENV{PKG_CONFIG_LIBDIR} ${_gp2x_sysroot}/lib/pkgconfig)
endif()

# Unused code and data are left out of the one file; the first-run copy reads
# /etc/passwd itself, as in the other self-contained programs.
string(APPEND CMAKE_C_FLAGS_INIT " -ffunction-sections -fdata-sections")
string(APPEND CMAKE_CXX_FLAGS_INIT " -ffunction-sections -fdata-sections -DDRAVILUNE_STATIC_LIBC=1")

# The ARM920T's instruction set under qemu: the ti925t core is ARMv4T.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu ti925t)
