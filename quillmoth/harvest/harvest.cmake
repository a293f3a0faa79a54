# Run control, engine profiles and crawl, page harvest and link decoding.
target_sources(harvest PRIVATE
    engine_crawl.cpp
    engine_host.cpp
    engine_profiles.cpp
    harvest_run.cpp
    link_decoding.cpp
    link_search.cpp
    outside_text.cpp
    page_harvest.cpp
    page_links.cpp
    run_folder.cpp
    system_reason.cpp
    worker_frame.cpp)

quillmoth_add_test(NAME harvest_links_test
    SOURCES link_decoding_test.cpp engine_profiles_test.cpp engine_host_test.cpp
            page_links_test.cpp link_search_test.cpp outside_text_test.cpp
    LIBS harvest)

quillmoth_add_test(NAME harvest_run_test
    SOURCES harvest_run_test.cpp
    LIBS harvest loopback_http_server
    ENV "no_proxy=127.0.0.1,localhost,::1"
    LABELS threaded)
