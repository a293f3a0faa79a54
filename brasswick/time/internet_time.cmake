# The current time from RFC 868 time servers.
target_sources(brasswick PRIVATE
    internet_time.cpp
    time_servers.cpp
)

if(QUILLMOTH_BUILD_TESTS)
    # RFC 868 servers of the tests' own on loopback.
    add_library(time_service_stub STATIC EXCLUDE_FROM_ALL time_service_stub.cpp)
    target_include_directories(time_service_stub PUBLIC ${CMAKE_SOURCE_DIR}/brasswick
        ${CMAKE_SOURCE_DIR})
    target_link_libraries(time_service_stub PUBLIC Threads::Threads)
    quillmoth_strict(time_service_stub)
endif()

quillmoth_add_test(NAME brasswick_internet_time_test
    SOURCES internet_time_test.cpp
    LIBS brasswick time_service_stub
    ENV "TZ=Asia/Shanghai")

# Against xinetd's built-in time service, which the test starts itself.
quillmoth_add_test(NAME brasswick_internet_time_peer_test
    SOURCES internet_time_peer_test.cpp
    LIBS brasswick platform time_service_stub)

# The setting's parsing is internal to the library: its test compiles it in.
quillmoth_add_test(NAME brasswick_time_servers_test
    SOURCES time_servers_test.cpp time_servers.cpp
    LIBS brasswick)
if(TARGET brasswick_time_servers_test)
    target_include_directories(brasswick_time_servers_test PRIVATE ${CMAKE_SOURCE_DIR}/brasswick)
endif()
