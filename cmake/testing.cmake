# SPDX-License-Identifier: MIT
# quillmoth_add_test(NAME name SOURCES a.cpp b.cpp LIBS x y [ENV "A=b" ...] [LABELS l])
# One GoogleTest program, registered with CTest as one test per test case. Every test program
# links the test support library (testing/); a source that does not exist fails the configure.
function(quillmoth_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
    if(NOT QUILLMOTH_BUILD_TESTS)
        return()
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    quillmoth_strict(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} testing_support
        GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${T_NAME} PRIVATE
        QUILLMOTH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        QUILLMOTH_BINARY_DIR="${CMAKE_BINARY_DIR}"
        QUILLMOTH_PROGRAM_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
        QUILLMOTH_LIBRARY_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
    set(props TIMEOUT 300)
    if(T_ENV)
        # The variables stay one list value of ENVIRONMENT: unescaped, a second variable would
        # be read as a property name of its own.
        string(REPLACE ";" "\\;" env "${T_ENV}")
        list(APPEND props ENVIRONMENT "${env}")
    endif()
    if(T_LABELS)
        list(APPEND props LABELS "${T_LABELS}")
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# Registers an already built test program once more, under a name prefix and an environment
# (for instance the same time tests under another TZ).
function(quillmoth_add_test_variant target prefix)
    if(NOT QUILLMOTH_BUILD_TESTS)
        return()
    endif()
    gtest_discover_tests(${target} TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARGN}")
endfunction()
