# SPDX-License-Identifier: MIT
# Every target of ours compiles with the same strict warnings. They are errors where we build
# and test (scripts/test.sh, CI); a packager's build with other flags or a newer compiler only
# reports them.
option(QUILLMOTH_WERROR "Treat compiler warnings as errors" OFF)

function(quillmoth_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic -Wshadow -Wnon-virtual-dtor
        -Woverloaded-virtual -Wcast-qual -Wnull-dereference)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wlogical-op -Wduplicated-cond)
    endif()
    if(QUILLMOTH_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(BRASSWICK_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC's flow analysis sees through the instrumentation badly and reports uninitialised
        # values inside the standard library; the normal build keeps that warning.
        target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
    target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
endfunction()

# A shared library or plugin of ours links everything it uses, so that a missing symbol fails
# its own link rather than the first program's. Clang keeps its sanitizer runtimes in the
# program alone, so its sanitized libraries leave those symbols open.
function(quillmoth_no_undefined target)
    if(NOT (BRASSWICK_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
        target_link_options(${target} PRIVATE -Wl,-z,defs)
    endif()
endfunction()
