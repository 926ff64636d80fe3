# Cross build for 32-bit Raspberry Pi OS and Debian armhf (ARMv7, VFPv3-D16
# hard float), with Debian's cross compiler (crossbuild-essential-armhf) and
# the armhf libraries installed beside this machine's (multiarch).
set(VOR_CROSS_TRIPLET arm-linux-gnueabihf)
set(VOR_CROSS_PROCESSOR armv7l)
set(VOR_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-multiarch.cmake)
