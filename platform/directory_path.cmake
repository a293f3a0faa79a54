target_sources(platform PRIVATE directory_path.cpp)
quillmoth_add_test(NAME platform_directory_path_test SOURCES directory_path_test.cpp
    LIBS platform)
