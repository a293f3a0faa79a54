# The internet client over libcurl.
target_sources(platform PRIVATE internet_session.cpp internet_transfer.cpp request_target.cpp
    url_file_download.cpp url_handles.cpp)
target_link_libraries(platform PRIVATE CURL::libcurl)

if(QUILLMOTH_BUILD_TESTS)
    # Test support for the network tests of every component: a scripted HTTP server on
    # loopback, and the engine simulator as a child process.
    add_library(loopback_http_server STATIC EXCLUDE_FROM_ALL loopback_http_server.cpp
        simulator_process.cpp)
    target_include_directories(loopback_http_server PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_definitions(loopback_http_server PRIVATE
        QUILLMOTH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(loopback_http_server PUBLIC Threads::Threads)
    quillmoth_strict(loopback_http_server)
endif()

quillmoth_add_test(NAME platform_internet_test
    SOURCES internet_test.cpp internet_bounds_test.cpp request_target_test.cpp
        url_file_download_test.cpp
    LIBS platform loopback_http_server quillmoth_testing_hostile
    ENV "no_proxy=127.0.0.1,localhost,::1"
    LABELS threaded)
