target_sources(brasswick PRIVATE url_download.cpp)
quillmoth_add_test(NAME brasswick_url_download_test SOURCES url_download_test.cpp url_download_simulator_test.cpp
    LIBS brasswick loopback_http_server quillmoth_testing_hostile
    ENV "no_proxy=127.0.0.1,localhost,::1"
    LABELS threaded)
