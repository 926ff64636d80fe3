# Compiler flags shared by every target of the project: an interface library
# that each target links, so that third-party code keeps its own flags.
add_library(vor_options INTERFACE)
target_compile_options(vor_options INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wshadow -Wnon-virtual-dtor>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
if(VOR_WERROR)
    target_compile_options(vor_options INTERFACE -Werror)
endif()
target_include_directories(vor_options INTERFACE ${PROJECT_SOURCE_DIR})

# The software compositor is the reference picture: the same bytes on every
# processor. No fused multiply-adds (GCC contracts a * b + c into one on
# arm64 by default, clang within an expression): each operation rounds as
# written. x86-64 computes in SSE2, never in the x87's 80 bits.
target_compile_options(vor_options INTERFACE -ffp-contract=off)

if(VOR_SANITIZE)
    target_compile_options(vor_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(vor_options INTERFACE -fsanitize=address,undefined)
endif()

if(NOT WIN32)
    # 64-bit file offsets and inode numbers on the 32-bit systems (armhf):
    # without them readdir() stops early with EOVERFLOW wherever a file
    # system hands a program 64-bit directory offsets or inode numbers (ext4
    # under qemu-user, which runs the armhf tests here; NFS, large XFS). No
    # effect on 64-bit systems.
    target_compile_definitions(vor_options INTERFACE _FILE_OFFSET_BITS=64)
endif()

if(VOR_HARDEN)
    # As dpkg-buildflags gives them (hardening=+all): checked string and memory
    # functions, stack protector, read-only relocations bound at start.
    target_compile_definitions(vor_options INTERFACE _FORTIFY_SOURCE=2)
    target_compile_options(vor_options INTERFACE -fstack-protector-strong -fstack-clash-protection)
    target_link_options(vor_options INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()

if(WIN32)
    # ANSI Win32 calls throughout; no MFC-era min/max macros.
    target_compile_definitions(vor_options INTERFACE
        WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
    # Self-contained executables: no libgcc, libstdc++ or winpthread DLLs.
    target_link_options(vor_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()
