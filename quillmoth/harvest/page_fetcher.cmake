target_sources(harvest PRIVATE page_fetcher.cpp)
target_link_libraries(harvest PUBLIC platform)

quillmoth_add_test(NAME harvest_page_fetcher_test
    SOURCES page_fetcher_test.cpp page_fetcher_simulator_test.cpp link_search_simulator_test.cpp
    LIBS harvest loopback_http_server
    ENV "no_proxy=127.0.0.1,localhost,::1"
    LABELS threaded)
