target_sources(platform PRIVATE name_resolution.cpp)
quillmoth_add_test(NAME platform_name_resolution_test SOURCES name_resolution_test.cpp
    LIBS platform ENV "RES_OPTIONS=attempts:1 timeout:1")
