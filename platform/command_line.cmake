target_sources(platform PRIVATE command_line.cpp)
quillmoth_add_test(NAME platform_command_line_test SOURCES command_line_test.cpp LIBS platform)
