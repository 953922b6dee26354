# Debian's cross compiler for the handheld's ARM processor (soft-float EABI).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

# 64-bit file offsets and inode numbers on this 32-bit system: without them
# readdir and stat fail with EOVERFLOW on file systems that hand out larger
# values, as a 64-bit kernel does to programs under qemu-arm.
set(CMAKE_C_FLAGS_INIT -D_FILE_OFFSET_BITS=64)
set(CMAKE_CXX_FLAGS_INIT -D_FILE_OFFSET_BITS=64)

set(_cross_triplet arm-linux-gnueabi)
set(_cross_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
