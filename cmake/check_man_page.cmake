# SPDX-License-Identifier: MIT
# cmake -DPAGE=<file.1> -P check_man_page.cmake: the page renders without a warning of groff.
find_program(groff groff)
if(NOT groff)
    message("groff is not installed (scripts/install_deps.sh installs it)")
    return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
        ${groff} -k -man -ww -z -Tutf8 ${PAGE}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "groff ${PAGE}:\n${said}")
endif()
