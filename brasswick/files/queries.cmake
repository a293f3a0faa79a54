# File and folder queries.
target_sources(brasswick PRIVATE file_queries.cpp)
quillmoth_add_test(NAME brasswick_file_queries_test SOURCES file_queries_test.cpp LIBS brasswick)
