# SPDX-License-Identifier: MIT
# cmake -DENTRY=<file> -P validate_desktop_entry.cmake: the desktop entry passes
# desktop-file-validate without an error, a warning or even a hint.
find_program(desktop_file_validate desktop-file-validate)
if(NOT desktop_file_validate)
    message("desktop-file-validate is not installed (scripts/install_deps.sh installs it)")
    return()
endif()
execute_process(COMMAND ${desktop_file_validate} ${ENTRY}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate ${ENTRY}:\n${said}")
endif()
