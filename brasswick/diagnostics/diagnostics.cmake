# The class framework, error objects, log files, the module object and the library's start-up.
target_sources(brasswick PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/data_records.cpp
    ${CMAKE_CURRENT_LIST_DIR}/debug_output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/error_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/error_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/library_start.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locked_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log_messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/module_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/module_record.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_log_detail.cpp)

# The tests choose their own diagnostic sink and code page per case; Shanghai time pins the
# rendered clock.
quillmoth_add_test(NAME brasswick_diagnostics_test
    SOURCES data_records_test.cpp error_base_test.cpp error_text_test.cpp library_start_test.cpp
            module_base_test.cpp record_log_test.cpp record_log_detail_test.cpp
    LIBS brasswick
    ENV "TZ=Asia/Shanghai;BRASSWICK_ANSI_CODEPAGE=gb18030")

quillmoth_add_test(NAME brasswick_diagnostics_threads_test
    SOURCES record_log_concurrency_test.cpp
    LIBS brasswick
    LABELS threaded)
