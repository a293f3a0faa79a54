# Scanning 8 MB pages for links: a crafted page against a normal one, for every engine.
add_executable(bench_page_scan ${CMAKE_CURRENT_LIST_DIR}/page_scan_bench.cpp)
quillmoth_strict(bench_page_scan)
target_link_libraries(bench_page_scan PRIVATE harvest)
