# The Debian package vor-tavrin. Included by packaging/CMakeLists.txt.
#   /usr/bin                        the programs (VOR_INSTALLED_PROGRAMS)
#   /usr/libexec/vor-tavrin/start-gauge
#                                   the desktop entry's launcher: starts the
#                                   gauge in ~/.config/vor-tavrin, where it
#                                   keeps Brivane.ini
#   /usr/share/applications         vor-tavrin.desktop
#   /usr/share/icons/hicolor        the icon, in each size the .ico carries
#   /usr/share/man/man1             a page for each program
#   /usr/share/doc/vor-tavrin       copyright, changelog, the example timeline
install(TARGETS ${VOR_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(VOR_LAUNCHER ${CMAKE_INSTALL_FULL_LIBEXECDIR}/vor-tavrin/start-gauge)
set(VOR_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
configure_file(linux/start-gauge.in ${CMAKE_CURRENT_BINARY_DIR}/start-gauge @ONLY)
configure_file(linux/vor-tavrin.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/vor-tavrin.desktop @ONLY)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/start-gauge
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vor-tavrin)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vor-tavrin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon: each image of the Windows icon, taken out of the one .ico at
# build time (icotool, package icoutils), so that the two cannot drift.
find_program(VOR_ICOTOOL icotool REQUIRED)
find_program(VOR_GZIP gzip REQUIRED)
set(ico ${PROJECT_SOURCE_DIR}/app/win32/vor-tavrin.ico)
set(generated)
foreach(size 16 32 48)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/vor-tavrin.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${VOR_ICOTOOL} --extract --width=${size} --height=${size} --output=${png} ${ico}
        DEPENDS ${ico} VERBATIM)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND generated ${png})
endforeach()

# Manual pages, compressed as Debian wants them (gzip -9n: no name, no time).
# linux/<program>.1 where there is one; otherwise made from the program's
# --help by help2man, run under the cross build's emulator when there is one.
find_program(VOR_HELP2MAN help2man)
foreach(program IN LISTS VOR_INSTALLED_PROGRAMS)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/linux/${program}.1)
        configure_file(linux/${program}.1 ${page} @ONLY)
    else()
        if(NOT VOR_HELP2MAN)
            message(FATAL_ERROR "help2man is needed for the manual page of ${program} (package help2man)")
        endif()
        # help2man runs the program by its name alone: a script runs it here.
        set(runner ${CMAKE_CURRENT_BINARY_DIR}/man/${program})
        file(GENERATE OUTPUT ${runner} CONTENT
             "#!/bin/sh\nexec ${CMAKE_CROSSCOMPILING_EMULATOR} \"$<TARGET_FILE:${program}>\" \"$@\"\n"
             FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ WORLD_READ)
        add_custom_command(OUTPUT ${page}
            COMMAND ${VOR_HELP2MAN} --no-info --no-discard-stderr
                    --version-string=${PROJECT_VERSION} --source=VOR\ Tavrin
                    --include=${CMAKE_CURRENT_SOURCE_DIR}/linux/help2man.h2m
                    --output=${page} ${runner}
            DEPENDS ${program} ${CMAKE_CURRENT_SOURCE_DIR}/linux/help2man.h2m VERBATIM)
    endif()
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${VOR_GZIP} -9nkf ${page}
        DEPENDS ${page} VERBATIM)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND generated ${page}.gz)
endforeach()

set(docdir ${CMAKE_INSTALL_DATADIR}/doc/vor-tavrin)
configure_file(linux/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog COPYONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND ${VOR_GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/changelog
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/linux/changelog VERBATIM)
list(APPEND generated ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES linux/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${docdir})
install(FILES ${VOR_TIMELINE_EXAMPLE} DESTINATION ${docdir}/examples)
add_custom_target(vor-package-files ALL DEPENDS ${generated})

# The architecture's Debian name, from the GNU triplet of the build.
set(debian_architectures x86_64-linux-gnu=amd64 aarch64-linux-gnu=arm64 arm-linux-gnueabihf=armhf)
foreach(pair IN LISTS debian_architectures)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 triplet)
    if(triplet STREQUAL CMAKE_LIBRARY_ARCHITECTURE)
        list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    endif()
endforeach()
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "no Debian architecture known for '${CMAKE_LIBRARY_ARCHITECTURE}'")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION [=[
VOR Tavrin shows one cockpit instrument in a small window that stays above
all others: the course deviation and glide-slope needles, the course card
turned by the OBS, the TO/FROM indicator, the NAV and GS OFF flags, the red
panel lighting, and a red lamp while no simulator is connected. It reads the
values up to a thousand times a second and redraws only when they change.
.
vor-link serves it the values of FlightGear's NAV receiver (FlightGear
started with --telnet=5401), or of a scripted demo approach.]=])
