# The Windows zip: one folder vor-tavrin-<version> with the exes, README.txt
# and the example timeline, both text files with CR LF line ends. Included
# by packaging/CMakeLists.txt.
set(folder vor-tavrin-${PROJECT_VERSION})
install(TARGETS ${VOR_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${folder})

configure_file(windows/README.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${VOR_TIMELINE_EXAMPLE} ${CMAKE_CURRENT_BINARY_DIR}/timeline-example.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/timeline-example.txt
        DESTINATION ${folder})

# After the exes are installed (stripped, when CPack installs them): each may
# import only DLLs that Windows itself provides, so that the unpacked folder
# runs anywhere as it is.
find_program(VOR_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
install(CODE "set(VOR_OBJDUMP \"${VOR_MINGW_OBJDUMP}\")
              set(VOR_EXES \"${VOR_INSTALLED_PROGRAMS}\")
              set(VOR_FOLDER \"${folder}\")")
install(SCRIPT windows/check_imports.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME vor-tavrin-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
