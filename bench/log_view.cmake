# The progress log's view: 20,000 appended lines, the last thousand against the first.
if(TARGET quillmoth_ui)
    add_executable(bench_log_view ${CMAKE_CURRENT_LIST_DIR}/log_view_bench.cpp)
    quillmoth_strict(bench_log_view)
    target_link_libraries(bench_log_view PRIVATE quillmoth_ui)
endif()
