# Folders below a base folder, made and removed without following links.
target_sources(platform PRIVATE folder_below.cpp)
quillmoth_add_test(NAME platform_folder_below_test SOURCES folder_below_test.cpp LIBS platform)
