target_sources(platform PRIVATE thread.cpp)
quillmoth_add_test(NAME platform_thread_test SOURCES thread_test.cpp LIBS platform LABELS threaded)
