# Cross build for 64-bit Raspberry Pi OS and Debian arm64, with Debian's cross
# compiler (crossbuild-essential-arm64) and the arm64 libraries installed
# beside this machine's (multiarch: libsdl2-dev:arm64, libpng-dev:arm64).
set(VOR_CROSS_TRIPLET aarch64-linux-gnu)
set(VOR_CROSS_PROCESSOR aarch64)
set(VOR_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-multiarch.cmake)
