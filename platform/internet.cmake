# The internet client over libcurl.
target_sources(platform PRIVATE internet_session.cpp internet_transfer.cpp request_target.cpp
    url_handles.cpp)
target_link_libraries(platform PRIVATE CURL::libcurl)

if(QUILLMOTH_BUILD_TESTS)
    # A scripted HTTP server on loopback for the network tests of every component.
    add_library(loopback_http_server STATIC EXCLUDE_FROM_ALL loopback_http_server.cpp)
    target_include_directories(loopback_http_server PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(loopback_http_server PUBLIC Threads::Threads)
    quillmoth_strict(loopback_http_server)
endif()

quillmoth_add_test(NAME platform_internet_test
    SOURCES internet_test.cpp request_target_test.cpp
    LIBS platform loopback_http_server
    LABELS threaded)
