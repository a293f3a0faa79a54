# File helpers: existence, attributes, unshared opens, status; paths of any length.
target_sources(platform PRIVATE file_api.cpp long_path.cpp)
quillmoth_add_test(NAME platform_file_api_test SOURCES file_api_test.cpp long_path_test.cpp
    LIBS platform)
