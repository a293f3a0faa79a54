# The shell's delete operation: permanent deletion and the user's trash.
target_sources(platform PRIVATE shell_file_operation.cpp trash.cpp)
quillmoth_add_test(NAME platform_shell_file_operation_test
    SOURCES shell_file_operation_test.cpp LIBS platform)
