# The Debian package: "cpack -G DEB" (or the "package" target) in a build
# folder configured with -DCMAKE_INSTALL_PREFIX=/usr; packaging/make_debs.sh
# does it for each architecture. The package's files are the install component
# "system", left out of a plain "cmake --install", which lays out the SD card
# folder as before.
set(pkg_src ${CMAKE_CURRENT_LIST_DIR})
set(pkg_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

# Manual page (with the version filled in) and changelog compressed as Debian
# wants them: gzip -9, without a name or time stamp in the header.
configure_file(${pkg_src}/dravilune.1.in ${pkg_out}/dravilune.1 @ONLY)
set(compressed)
foreach(pair "${pkg_out}/dravilune.1;dravilune.1.gz" "${pkg_src}/changelog;changelog.Debian.gz")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${pkg_out}/${to}
    COMMAND gzip -9n -c ${from} > ${pkg_out}/${to}
    DEPENDS ${from} VERBATIM)
  list(APPEND compressed ${pkg_out}/${to})
endforeach()
add_custom_target(package_files ALL DEPENDS ${compressed})

install(TARGETS dravilune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT system EXCLUDE_FROM_ALL)
install(FILES data/dravilune.ini data/background.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME} COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${pkg_out}/dravilune.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${pkg_src}/dravilune.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${pkg_src}/dravilune.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${pkg_src}/copyright ${pkg_out}/changelog.Debian.gz DESTINATION ${doc_dir}
        COMPONENT system EXCLUDE_FROM_ALL)

# The Debian architecture and multiarch folder of the compiler's target.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                OUTPUT_VARIABLE target_triplet OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(DPKG_ARCHITECTURE dpkg-architecture)
if(DPKG_ARCHITECTURE AND target_triplet)
  foreach(name ARCH MULTIARCH)
    execute_process(COMMAND ${DPKG_ARCHITECTURE} -t${target_triplet} -qDEB_HOST_${name}
                    OUTPUT_VARIABLE deb_${name} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endforeach()
endif()

# The maintainer is the one of the newest changelog entry.
file(STRINGS ${pkg_src}/changelog signature REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>).*" "\\1" maintainer "${signature}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DRAVILUNE_PACKAGE_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "${maintainer}")
if(deb_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "terminal emulator for a 320x240 handheld, with an on-screen keyboard
A terminal emulator made for the 320x240 display and the button pad of a
small Linux handheld, which runs in a window of its own on a desktop as well.
It starts /bin/ash on a pseudo-terminal and draws its output in a built-in
6x10 or 4x6 bitmap font over a background picture. Keys come from a keyboard,
from the pad, or from an on-screen keyboard worked with the pad or by touch.
An INI file lays out the colours, the picture and the whole on-screen
keyboard. Its Linux console emulation runs full-screen programs such as vi,
less and dialog, with scrollback; on a desktop the window can be scaled up
with sharp pixels.")
# /bin/ash is started by path; the libraries come from the program itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS ash)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};system;/")

# A cross build names the tree of unpacked target packages in
# DRAVILUNE_ARM_SYSROOT (tests/arm/sysroot.sh makes it). dpkg-shlibdeps finds
# the target's libraries there, the C and C++ libraries in its toolchain/
# part, and reads their shlibs and symbols from the DEBIAN/ folder at its top;
# it takes the architecture from DEB_HOST_ARCH, set when cpack runs.
if(CMAKE_CROSSCOMPILING AND DRAVILUNE_ARM_SYSROOT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
  foreach(tree ${DRAVILUNE_ARM_SYSROOT} ${DRAVILUNE_ARM_SYSROOT}/toolchain)
    list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
         ${tree}/usr/lib/${deb_MULTIARCH} ${tree}/lib/${deb_MULTIARCH})
  endforeach()
  set(cross_config ${pkg_out}/cross_cpack.cmake)
  file(WRITE ${cross_config} "set(ENV{DEB_HOST_ARCH} \"${deb_ARCH}\")\n")
  set(CPACK_PROJECT_CONFIG_FILE ${cross_config})
endif()

# The desktop package names sdl12-compat's library first, ahead of the
# dependencies dpkg-shlibdeps finds: Debian's symbols for libSDL-1.2.so.0 name
# the classic SDL 1.2 (as does SDL_image's package), which apt would otherwise
# pick on a machine with neither, and the program is built and measured
# against sdl12-compat. Its package provides the classic one's name, so the
# rest of Depends holds with it.
if(NOT CMAKE_CROSSCOMPILING AND SDL_LIBDIR AND EXISTS ${SDL_LIBDIR}/libSDL-1.2.so.0)
  file(REAL_PATH ${SDL_LIBDIR}/libSDL-1.2.so.0 sdl_library)
  if(sdl_library MATCHES "/sdl12-compat/")
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
           ", libsdl1.2-compat-shim | libsdl1.2debian (>= 1.2.15)")
  endif()
endif()

include(CPack)
