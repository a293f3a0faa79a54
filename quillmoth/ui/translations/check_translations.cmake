# SPDX-License-Identifier: MIT
# cmake -DLUPDATE=... -DCATALOG=quillmoth_en.ts -DOUT=dir -DSOURCES=<the dialog's folder>
#       -DROOT=<the source tree, for its includes> -P ...
# Fails when a text the sources translate (tr, QCoreApplication::translate) has no finished
# English in CATALOG: lupdate brings a copy of the catalog up to the sources, which must then
# hold no unfinished message.
configure_file(${CATALOG} ${OUT}/catalog_check.ts COPYONLY)
execute_process(COMMAND ${LUPDATE} -silent -no-obsolete -locations none -extensions cpp,h -I ${ROOT}
        ${SOURCES}
        -ts ${OUT}/catalog_check.ts
    RESULT_VARIABLE updated ERROR_VARIABLE said)
if(NOT updated EQUAL 0)
    message(FATAL_ERROR "lupdate failed: ${said}")
endif()
file(READ ${OUT}/catalog_check.ts catalog)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\"" missing
    "${catalog}")
if(missing)
    string(REPLACE ";" "\n" missing "${missing}")
    message(FATAL_ERROR "${CATALOG} lacks the English of:\n${missing}\n"
        "(cmake --build BUILD --target update_translations, then translate them)")
endif()
