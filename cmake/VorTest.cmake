# Every test carries a label that says what it costs, so that the quick set
# runs on its own (ctest --preset linux-quick, or -L quick). vor_add_test
# gives quick or slow; a test added with add_test names its own:
#   quick       a unit test that takes a moment and needs nothing else
#   slow        seconds to minutes of waiting (time-outs, long runs)
#   x11         an X server of its own (Xvfb), the real window
#   wine        the Windows build under Wine
#   flightgear  the real FlightGear (minutes)
#   fuzz        a libFuzzer run (VOR_FUZZ_SECONDS)
#   qemu        an arm64 or armhf build under qemu-user
# Other labels say what a test is about (unit, simlink, e2e, ...);
# integration marks a test that starts another of our programs, which
# qemu-user cannot do (the cross test presets leave those out).

# vor_add_test(NAME SOURCES src... LIBS lib... [LABELS l...] [SLOW filter]
#              [TIMEOUT s] [THREADS])
# One GoogleTest executable. Natively its cases are discovered one by one
# and labelled quick, but for the cases of SLOW (a gtest filter, e.g.
# "Suite.Case:Other.*"), labelled slow. In a cross build the whole
# executable is one ctest test, labelled wine or qemu, run through
# CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-run.sh, qemu-user), since
# discovery would start the emulator once more per build. THREADS: the main
# of the tests that start the link threads (tests/support/threads_test_main.cpp)
# instead of gtest's.
include(GoogleTest)
function(vor_add_test name)
    cmake_parse_arguments(T "THREADS" "TIMEOUT;SLOW" "SOURCES;LIBS;LABELS" ${ARGN})
    if(T_THREADS)
        add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/threads_test_main.cpp)
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock vor_options)
    else()
        add_executable(${name} ${T_SOURCES})
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                              vor_options)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    if(CMAKE_CROSSCOMPILING)
        if(WIN32)
            set(emulator wine)
        else()
            set(emulator qemu)
        endif()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
            LABELS "unit;${emulator};${T_LABELS}")
        return()
    endif()
    # The labels go on in a script of their own that ctest reads after the
    # discovered cases: gtest_discover_tests would split a list of labels.
    set(labels "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    if(T_SLOW)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${T_SLOW}"
            TEST_LIST ${name}_quick PROPERTIES TIMEOUT ${T_TIMEOUT})
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${T_SLOW}"
            TEST_LIST ${name}_slow PROPERTIES TIMEOUT ${T_TIMEOUT})
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
            TEST_LIST ${name}_quick PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
    file(WRITE ${labels}
        "foreach(cost quick slow)\n"
        "    if(${name}_\${cost})\n"
        "        set_tests_properties(\${${name}_\${cost}} PROPERTIES LABELS \"unit;\${cost};${T_LABELS}\")\n"
        "    endif()\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
endfunction()

# vor_add_fuzzer(NAME SOURCES src... MAX_LEN n [SEEDS dir] [LABELS l...])
# A libFuzzer target (native clang builds with VOR_FUZZ only) and its bounded
# ctest run, labelled fuzz. The code under test is listed among the sources,
# so that the fuzzer's coverage instrumentation sees it. New inputs go to a
# corpus in the build tree; the seeds stay read-only. VOR_FUZZ_SECONDS sets
# each run's length in ctest; run the executable by hand for longer.
set(VOR_FUZZ_SECONDS 60 CACHE STRING "Run time of each fuzzer in ctest, seconds")
function(vor_add_fuzzer name)
    cmake_parse_arguments(F "" "MAX_LEN;SEEDS" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT VOR_FUZZ OR WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        return()
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS} vor_options)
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
