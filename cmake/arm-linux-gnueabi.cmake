# Debian's cross compiler for the handheld's ARM processor (soft-float EABI).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

# 64-bit file offsets and inode numbers on this 32-bit system: without them
# readdir and stat fail with EOVERFLOW on file systems that hand out larger
# values, as a 64-bit kernel does to programs under qemu-arm.
set(CMAKE_C_FLAGS_INIT -D_FILE_OFFSET_BITS=64)
set(CMAKE_CXX_FLAGS_INIT -D_FILE_OFFSET_BITS=64)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-built programs run under qemu's user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabi)

# SDL, SDL_image and libvterm for the target: an absolute path to a tree of
# unpacked armel packages, as made by tests/arm/sysroot.sh. pkg-config looks
# only there, never at the build machine's own libraries.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAVILUNE_ARM_SYSROOT)
unset(ENV{PKG_CONFIG_PATH})
if(DRAVILUNE_ARM_SYSROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${DRAVILUNE_ARM_SYSROOT})
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${DRAVILUNE_ARM_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR}
      "${DRAVILUNE_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${DRAVILUNE_ARM_SYSROOT}/usr/share/pkgconfig")
  set(_arm_libdirs usr/lib/arm-linux-gnueabi lib/arm-linux-gnueabi
                   usr/lib/arm-linux-gnueabi/pulseaudio)
  list(TRANSFORM _arm_libdirs PREPEND ${DRAVILUNE_ARM_SYSROOT}/)
  # The linker follows the libraries' own dependencies there, and so does the
  # dynamic loader under qemu.
  foreach(_dir IN LISTS _arm_libdirs)
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${_dir}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${_dir}")
  endforeach()
  string(REPLACE ";" ":" _arm_library_path "${_arm_libdirs}")
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${_arm_library_path})
else()
  set(ENV{PKG_CONFIG_LIBDIR} /usr/arm-linux-gnueabi/lib/pkgconfig)
endif()
