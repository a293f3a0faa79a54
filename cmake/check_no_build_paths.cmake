# SPDX-License-Identifier: MIT
# cmake -DBINARY=file -DPATHS="dir;dir" -P check_no_build_paths.cmake
# Fails when BINARY holds one of PATHS (the source and build folders) in its bytes: a build
# elsewhere would then give other bytes, and the paths of the build machine would ship.
foreach(path IN LISTS PATHS)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${path}")
    file(STRINGS "${BINARY}" hits REGEX "${pattern}")
    if(hits)
        list(GET hits 0 first)
        message(FATAL_ERROR "${BINARY} holds the build machine's path ${path}: ${first}")
    endif()
endforeach()
message(STATUS "${BINARY}: no build machine path")
