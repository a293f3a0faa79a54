# FILETIME and its conversions to and from SYSTEMTIME.
target_sources(platform PRIVATE file_time.cpp)
quillmoth_add_test(NAME platform_file_time_test SOURCES file_time_test.cpp LIBS platform
    ENV "TZ=Asia/Shanghai")
