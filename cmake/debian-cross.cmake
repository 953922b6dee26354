# What the toolchain files for Debian's cross compilers share. The including
# file sets _cross_triplet (the multiarch name, e.g. aarch64-linux-gnu) and
# _cross_qemu (the user-mode emulator for the target) first.
set(CMAKE_C_COMPILER ${_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${_cross_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-built programs run under qemu's user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR ${_cross_qemu} -L /usr/${_cross_triplet})

# SDL, SDL_image and libvterm for the target: an absolute path to a tree of
# unpacked Debian packages of its architecture, as made by tests/arm/sysroot.sh.
# pkg-config looks only there, never at the build machine's own libraries.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAVILUNE_ARM_SYSROOT)
unset(ENV{PKG_CONFIG_PATH})
if(DRAVILUNE_ARM_SYSROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${DRAVILUNE_ARM_SYSROOT})
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${DRAVILUNE_ARM_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR}
      "${DRAVILUNE_ARM_SYSROOT}/usr/lib/${_cross_triplet}/pkgconfig:${DRAVILUNE_ARM_SYSROOT}/usr/share/pkgconfig")
  set(_cross_libdirs usr/lib/${_cross_triplet} lib/${_cross_triplet}
                     usr/lib/${_cross_triplet}/pulseaudio)
  list(TRANSFORM _cross_libdirs PREPEND ${DRAVILUNE_ARM_SYSROOT}/)
  # The linker follows the libraries' own dependencies there, and so does the
  # dynamic loader under qemu.
  foreach(_dir IN LISTS _cross_libdirs)
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${_dir}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${_dir}")
  endforeach()
  string(REPLACE ";" ":" _cross_library_path "${_cross_libdirs}")
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${_cross_library_path})
else()
  set(ENV{PKG_CONFIG_LIBDIR} /usr/${_cross_triplet}/lib/pkgconfig)
endif()
