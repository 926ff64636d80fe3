# vor_add_folders(NAME...): adds each named subfolder. The configure stops
# when a named folder has no CMakeLists.txt (a misspelt name), and when a
# folder beside them holds a CMakeLists.txt but is not named (a forgotten or
# misspelt folder): no folder of tests or tools vanishes without a word.
function(vor_add_folders)
    file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(entry ${entries})
        get_filename_component(name ${entry} NAME)
        if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt AND NOT name IN_LIST ARGN)
            message(FATAL_ERROR "${entry} holds a CMakeLists.txt but is not added: "
                                "name it in ${CMAKE_CURRENT_LIST_FILE}")
        endif()
    endforeach()
    foreach(name ${ARGN})
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/CMakeLists.txt)
            message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} adds '${name}', but "
                                "${CMAKE_CURRENT_SOURCE_DIR}/${name}/CMakeLists.txt does not exist")
        endif()
        add_subdirectory(${name})
    endforeach()
endfunction()
