# The platform calls of sim_ipc_platform.h for this build, the client side
# only: target vor_ipc_platform. On Windows the real Win32 calls; natively our
# own layer (posix/ipc_posix_shared.h), whose server side goes with
# vor-link's server (tools/vor-link/server/posix/ipc_posix_server.h). One file a
# role (platform, windows, messages, atoms, mappings), named alike on both.
set(vor_ipc_sources platform windows messages atoms mappings)
list(TRANSFORM vor_ipc_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/${VOR_PLATFORM}/sim_ipc_)
list(TRANSFORM vor_ipc_sources APPEND _${VOR_PLATFORM}.cpp)
if(WIN32)
    add_library(vor_ipc_platform STATIC ${vor_ipc_sources})
    target_link_libraries(vor_ipc_platform PUBLIC vor_options user32 kernel32)
else()
    add_library(vor_ipc_platform STATIC ${vor_ipc_sources}
        ${CMAKE_CURRENT_LIST_DIR}/posix/ipc_posix_shared.cpp)
    target_link_libraries(vor_ipc_platform PUBLIC vor_options Threads::Threads)
    # shm_open lives in librt on older C libraries.
    find_library(VOR_RT_LIBRARY rt)
    if(VOR_RT_LIBRARY)
        target_link_libraries(vor_ipc_platform PUBLIC ${VOR_RT_LIBRARY})
    endif()
endif()
