# Folder listings, sizes and deletion.
target_sources(brasswick PRIVATE directory_listings.cpp directory_sizes.cpp directory_deletion.cpp)
target_link_libraries(brasswick PRIVATE ICU::uc)
quillmoth_add_test(NAME brasswick_directory_listings_test
    SOURCES directory_listings_test.cpp directory_sizes_test.cpp directory_deletion_test.cpp
    LIBS brasswick)
