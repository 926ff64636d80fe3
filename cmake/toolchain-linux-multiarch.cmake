# The common part of the Debian cross toolchains (toolchain-linux-aarch64.cmake,
# toolchain-linux-armhf.cmake), which set VOR_CROSS_TRIPLET, _PROCESSOR and
# _QEMU first.
#
# Debian's multiarch: the target's libraries and CMake package files live in
# /usr/lib/<triplet>, its headers in /usr/include and /usr/include/<triplet>,
# all beside this machine's own. CMAKE_LIBRARY_ARCHITECTURE makes find_package
# and find_library look there first; pkg-config is told to look only there.
# Tests and tools run under qemu-user, which finds the target's dynamic loader
# and libraries in this machine's root (they are installed there).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VOR_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${VOR_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${VOR_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VOR_CROSS_TRIPLET}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VOR_CROSS_QEMU})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VOR_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
# Programs run here are this machine's; libraries and headers must be the
# target's: never this machine's x86_64-linux-gnu ones.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)
