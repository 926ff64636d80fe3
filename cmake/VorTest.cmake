# vor_add_test(NAME SOURCES src... LIBS lib... [LABELS l...] [TIMEOUT s])
# One GoogleTest executable. Natively its cases are discovered one by one;
# in the cross build the whole executable is one ctest test, run through
# CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-run.sh), since discovery
# would start Wine once more per build.
include(GoogleTest)
function(vor_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main vor_options)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "unit;${T_LABELS}")
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "unit;${T_LABELS}")
    endif()
endfunction()

# vor_add_fuzzer(NAME SOURCES src... MAX_LEN n [SEEDS dir] [LABELS l...])
# A libFuzzer target (native clang builds with VOR_FUZZ only) and its bounded
# ctest run. The code under test is listed among the sources, so that the
# fuzzer's coverage instrumentation sees it. New inputs go to a corpus in the
# build tree; the seeds stay read-only. VOR_FUZZ_SECONDS sets each run's
# length in ctest; run the executable by hand for longer.
set(VOR_FUZZ_SECONDS 60 CACHE STRING "Run time of each fuzzer in ctest, seconds")
function(vor_add_fuzzer name)
    cmake_parse_arguments(F "" "MAX_LEN;SEEDS" "SOURCES;LABELS" ${ARGN})
    if(NOT VOR_FUZZ OR WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        return()
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE vor_options)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(NOT VOR_SANITIZE)
        target_compile_options(${name} PRIVATE -fsanitize=address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=address,undefined)
    endif()
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${name}
             COMMAND ${name} -max_total_time=${VOR_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=1024
                     -max_len=${F_MAX_LEN} -print_final_stats=1
                     -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
                     ${corpus} ${F_SEEDS}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 180 LABELS "fuzz;${F_LABELS}")
endfunction()
