target_sources(platform PRIVATE proc_info.cpp)
quillmoth_add_test(NAME platform_proc_info_test SOURCES proc_info_test.cpp LIBS platform)
