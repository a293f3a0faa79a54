# SPDX-License-Identifier: MIT
# cmake -DXGETTEXT=... -DMSGCMP=... -DCATALOG=en.po -DOUT=dir -DSOURCES="a.cpp;b.cpp" -P ...
# Fails when a text the sources mark (CliText, CliTextMark) has no translation in CATALOG, so
# that no message of the program stays Chinese in English.
execute_process(COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword=CliText
        --keyword=CliTextMark --keyword=CliFormat --package-name=quillmoth-cli -o ${OUT}/quillmoth-cli.pot ${SOURCES}
    RESULT_VARIABLE extracted)
if(NOT extracted EQUAL 0)
    message(FATAL_ERROR "xgettext failed")
endif()
if(NOT EXISTS ${OUT}/quillmoth-cli.pot)
    message(STATUS "no marked text")
    return()
endif()
execute_process(COMMAND ${MSGCMP} ${CATALOG} ${OUT}/quillmoth-cli.pot RESULT_VARIABLE compared)
if(NOT compared EQUAL 0)
    message(FATAL_ERROR "${CATALOG} lacks the texts above (msgcmp)")
endif()
