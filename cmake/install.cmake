# Installing as a Linux desktop application: the programs, the library with its header and
# pkg-config file, the desktop entry and the icon in the hicolor theme.
# (The library, its header and the platform headers install from their own folders.)

configure_file(${CMAKE_CURRENT_LIST_DIR}/../brasswick.pc.in ${CMAKE_BINARY_DIR}/brasswick.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/brasswick.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET quillmoth)
    install(TARGETS quillmoth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(quillmoth_ui_dir ${CMAKE_CURRENT_LIST_DIR}/../quillmoth/ui)
    install(FILES ${quillmoth_ui_dir}/quillmoth.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 24 32 48 64 128 256)
        install(FILES ${quillmoth_ui_dir}/icons/quillmoth_${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME quillmoth.png)
    endforeach()
    install(FILES ${quillmoth_ui_dir}/icons/quillmoth.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
