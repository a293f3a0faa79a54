# SPDX-License-Identifier: MIT
# cmake -DMETAINFO=<file> -P validate_metainfo.cmake: the AppStream metadata passes
# appstreamcli validate (no error, no warning), without looking anything up on the network.
find_program(appstreamcli appstreamcli)
if(NOT appstreamcli)
    message("appstreamcli is not installed (scripts/install_deps.sh installs it)")
    return()
endif()
execute_process(COMMAND ${appstreamcli} validate --no-net ${METAINFO}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate ${METAINFO}:\n${said}")
endif()
