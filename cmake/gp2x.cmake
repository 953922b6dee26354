# The GP2X program: Debian's clang-14 and lld for the ARM920T (ARMv4T, soft
# float, ARM code), linked statically with no library of the build machine:
#   DRAVILUNE_GP2X_SYSROOT  the runtime's prefix, packaging/gp2x/runtime.sh's
#                           OUT/sysroot (or OUT/sysroot-guard): musl for
#                           Linux 2.4 and the old ARM ABI, compiler-rt's builtins
#   DRAVILUNE_GP2X_CXX_PREFIX  the C++ library's prefix, packaging/gp2x/libcxx.sh's
#                           OUT/prefix: libc++ (libc++abi in it) and its flags
#                           file (no exceptions, no RTTI, statics guarded by a
#                           plain flag: one thread), which C++ is compiled with
#   DRAVILUNE_GP2X_PREFIX   the libraries' prefix, packaging/gp2x/libraries.sh's
#                           OUT/prefix (SDL, SDL_image, libpng, zlib), searched
#                           by pkg-config and find_*
# The last two are optional, for a C build over the runtime alone.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAVILUNE_GP2X_SYSROOT DRAVILUNE_GP2X_CXX_PREFIX
     DRAVILUNE_GP2X_PREFIX)
if(NOT DRAVILUNE_GP2X_SYSROOT)
  message(FATAL_ERROR "cmake/gp2x.cmake needs DRAVILUNE_GP2X_SYSROOT")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET armv4t-linux-musleabi)
set(CMAKE_CXX_COMPILER_TARGET armv4t-linux-musleabi)
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")
set(CMAKE_STRIP llvm-strip-14 CACHE FILEPATH "")

set(_gp2x_sysroot ${DRAVILUNE_GP2X_SYSROOT})
set(_gp2x_flags "-mcpu=arm920t -mfloat-abi=soft -marm -fno-pic -fno-pie")
set(_gp2x_c_includes "-nostdlibinc -isystem ${_gp2x_sysroot}/include")
# The libraries' prefix holds the Linux API's headers too (linux/fb.h, linux/input.h).
if(DRAVILUNE_GP2X_PREFIX)
  string(APPEND _gp2x_c_includes " -isystem ${DRAVILUNE_GP2X_PREFIX}/include")
endif()
set(_gp2x_cxx_flags "")
if(DRAVILUNE_GP2X_CXX_PREFIX)
  file(READ ${DRAVILUNE_GP2X_CXX_PREFIX}/flags _gp2x_cxx_flags)
  string(STRIP "${_gp2x_cxx_flags}" _gp2x_cxx_flags)
endif()
set(CMAKE_C_FLAGS_INIT "${_gp2x_flags} ${_gp2x_c_includes}")
# g++ defines _GNU_SOURCE for C++ itself; the program's other builds rely on it.
set(CMAKE_CXX_FLAGS_INIT "${_gp2x_flags} ${_gp2x_cxx_flags} ${_gp2x_c_includes} -D_GNU_SOURCE")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "--sysroot=${_gp2x_sysroot} -fuse-ld=lld -static -nostdlib -Wl,--gc-sections -Wno-unused-command-line-argument -L${_gp2x_sysroot}/lib ${_gp2x_sysroot}/lib/crt1.o ${_gp2x_sysroot}/lib/crti.o")
set(_gp2x_c_runtime
    "${_gp2x_sysroot}/lib/libc.a ${_gp2x_sysroot}/lib/libclang_rt.builtins-arm.a ${_gp2x_sysroot}/lib/crtn.o")
set(CMAKE_C_STANDARD_LIBRARIES "${_gp2x_c_runtime}" CACHE STRING "" FORCE)
if(DRAVILUNE_GP2X_CXX_PREFIX)
  set(CMAKE_CXX_STANDARD_LIBRARIES "${DRAVILUNE_GP2X_CXX_PREFIX}/lib/libc++.a ${_gp2x_c_runtime}"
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
