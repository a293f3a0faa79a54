# The shell's desktop services over Qt: folder picker, special folders, opening with the
# default application, tray balloons, bitmaps, module resources.
target_sources(platform PRIVATE
    bitmap.cpp folder_picker.cpp module_resources.cpp notify_icon.cpp shell_execute.cpp
    known_folder.cpp)
target_link_libraries(platform PRIVATE Qt6::Widgets)

quillmoth_add_test(NAME platform_shell_test
    SOURCES bitmap_test.cpp folder_picker_test.cpp notify_icon_test.cpp
            qt_leak_suppressions.cpp shell_execute_test.cpp known_folder_test.cpp
    LIBS platform Qt6::Widgets
    ENV "QT_QPA_PLATFORM=offscreen")
