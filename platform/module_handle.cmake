# Module handles: which loaded object an address belongs to, and the path of its file.
target_sources(platform PRIVATE module_handle.cpp)
target_link_libraries(platform PRIVATE ${CMAKE_DL_LIBS})
quillmoth_add_test(NAME platform_module_handle_test SOURCES module_handle_test.cpp
    LIBS platform ${CMAKE_DL_LIBS})
