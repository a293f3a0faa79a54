# The module's folder and path splitting.
target_sources(brasswick PRIVATE ${CMAKE_CURRENT_LIST_DIR}/paths.cpp)
quillmoth_add_test(NAME brasswick_paths_test SOURCES paths_test.cpp LIBS brasswick)
