# Directory searches (FindFirstFileW / CFileFind).
target_sources(platform PRIVATE file_find.cpp)
quillmoth_add_test(NAME platform_file_find_test SOURCES file_find_test.cpp LIBS platform)
