# File helpers: existence, attributes, unshared opens, status.
target_sources(platform PRIVATE file_api.cpp)
quillmoth_add_test(NAME platform_file_api_test SOURCES file_api_test.cpp LIBS platform)
