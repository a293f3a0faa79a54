target_sources(platform PRIVATE pipe.cpp process.cpp)
quillmoth_add_test(NAME platform_process_test SOURCES pipe_test.cpp process_test.cpp
    LIBS platform)
