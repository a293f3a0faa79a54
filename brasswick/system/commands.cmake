target_sources(brasswick PRIVATE commands.cpp)
quillmoth_add_test(NAME brasswick_commands_test SOURCES commands_test.cpp LIBS brasswick)
