# SPDX-License-Identifier: MIT
# Installing: the programs, the library for other programs (its header and the stand-ins it
# names, a pkg-config file and a CMake package, both relocatable), the man pages, the shell
# completions of quillmoth-cli, the desktop entry, its AppStream metadata and the icon in the
# hicolor theme, and the licence. The library, its headers and the programs install from their
# own folders.
include(CMakePackageConfigHelpers)

set(BRASSWICK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brasswick)

# pkg-config: every path relative to the file's own place, so any --prefix and a moved tree
# work. A directory set outside the prefix stays absolute.
function(brasswick_pc_path out dir)
    cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${dir}" NORMALIZE inside)
    if(inside)
        file(RELATIVE_PATH relative "${CMAKE_INSTALL_PREFIX}" "${dir}")
        set(${out} "\${prefix}/${relative}" PARENT_SCOPE)
    else()
        set(${out} "${dir}" PARENT_SCOPE)
    endif()
endfunction()
file(RELATIVE_PATH BRASSWICK_PC_TO_PREFIX "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig"
    "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" BRASSWICK_PC_TO_PREFIX "${BRASSWICK_PC_TO_PREFIX}")
brasswick_pc_path(BRASSWICK_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
brasswick_pc_path(BRASSWICK_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}/brasswick")
configure_file(${PROJECT_SOURCE_DIR}/brasswick.pc.in ${CMAKE_BINARY_DIR}/brasswick.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/brasswick.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# find_package(Brasswick CONFIG) and target_link_libraries(app Brasswick::brasswick).
install(EXPORT BrasswickTargets NAMESPACE Brasswick:: DESTINATION ${BRASSWICK_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/BrasswickConfig.cmake.in
    ${CMAKE_BINARY_DIR}/BrasswickConfig.cmake INSTALL_DESTINATION ${BRASSWICK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/BrasswickConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/BrasswickConfig.cmake
    ${CMAKE_BINARY_DIR}/BrasswickConfigVersion.cmake DESTINATION ${BRASSWICK_CMAKE_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# zsh has no folder of its own for packages everywhere: Debian reads vendor-completions, most
# others site-functions.
set(QUILLMOTH_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/zsh/site-functions" CACHE STRING
    "Folder (relative to the prefix) of the zsh completion of quillmoth-cli")
set(quillmoth_cli_dir ${PROJECT_SOURCE_DIR}/quillmoth/cli)
install(FILES ${quillmoth_cli_dir}/quillmoth-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${quillmoth_cli_dir}/completion/quillmoth-cli.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quillmoth-cli)
install(FILES ${quillmoth_cli_dir}/completion/quillmoth-cli.zsh
    DESTINATION ${QUILLMOTH_ZSH_COMPLETION_DIR} RENAME _quillmoth-cli)

if(TARGET quillmoth)
    install(TARGETS quillmoth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(quillmoth_ui_dir ${PROJECT_SOURCE_DIR}/quillmoth/ui)
    install(FILES ${quillmoth_ui_dir}/quillmoth.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${quillmoth_ui_dir}/org.quillmoth.Quillmoth.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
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
