# Folder pickers, opening with the default application, tray balloons, bitmaps and module
# resources. The desktop services themselves are platform stand-ins over Qt.
# The resources stay uncompressed: they are handed out as the bytes stored in the module.
set_target_properties(brasswick PROPERTIES AUTORCC ON AUTORCC_OPTIONS "-no-compress")
target_sources(brasswick PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/balloon_tip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bitmap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/folder_picker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_open.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resources.qrc)
# Only for registering the compiled-in resources; every shell service goes through platform/.
target_link_libraries(brasswick PRIVATE Qt6::Core)

quillmoth_add_test(NAME brasswick_shell_test
    SOURCES balloon_tip_test.cpp bitmap_test.cpp folder_picker_test.cpp resources_test.cpp
            shell_open_test.cpp ../../platform/qt_leak_suppressions.cpp
    LIBS brasswick Qt6::Widgets
    ENV "QT_QPA_PLATFORM=offscreen")
if(TARGET brasswick_shell_test)
    set_target_properties(brasswick_shell_test PROPERTIES AUTORCC ON AUTORCC_OPTIONS "-no-compress")
    target_sources(brasswick_shell_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/resources_test.qrc)
endif()
