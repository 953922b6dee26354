# Self-contained programs for an ARM system: the cross compiler of
# DRAVILUNE_STATIC_TRIPLET (arm-linux-gnueabi, arm-linux-gnueabihf or
# aarch64-linux-gnu) with everything linked statically, the C and C++
# libraries included. SDL and SDL_image come from DRAVILUNE_STATIC_PREFIX, as
# packaging/make_static.sh lays it out: static archives and pkg-config files
# whose Libs name every archive they need.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAVILUNE_STATIC_TRIPLET DRAVILUNE_STATIC_PREFIX)
if(NOT DRAVILUNE_STATIC_TRIPLET OR NOT DRAVILUNE_STATIC_PREFIX)
  message(FATAL_ERROR "cmake/static.cmake needs DRAVILUNE_STATIC_TRIPLET and DRAVILUNE_STATIC_PREFIX")
endif()
unset(DRAVILUNE_ARM_SYSROOT CACHE)
unset(DRAVILUNE_ARM_SYSROOT)
include(${CMAKE_CURRENT_LIST_DIR}/${DRAVILUNE_STATIC_TRIPLET}.cmake)

list(APPEND CMAKE_FIND_ROOT_PATH ${DRAVILUNE_STATIC_PREFIX})
set(ENV{PKG_CONFIG_LIBDIR} ${DRAVILUNE_STATIC_PREFIX}/lib/pkgconfig)
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# Unused code and data are left out of the one file; the first-run copy reads
# /etc/passwd itself, which the static C library's getpwuid cannot without its
# shared modules.
string(APPEND CMAKE_C_FLAGS_INIT " -ffunction-sections -fdata-sections")
string(APPEND CMAKE_CXX_FLAGS_INIT " -ffunction-sections -fdata-sections -DDRAVILUNE_STATIC_LIBC=1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")

# Nothing of a sysroot is needed to run them under qemu.
set(CMAKE_CROSSCOMPILING_EMULATOR ${_cross_qemu})
