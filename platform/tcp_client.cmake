# A blocking TCP client with time limits over BSD sockets.
target_sources(platform PRIVATE tcp_client.cpp)
quillmoth_add_test(NAME platform_tcp_client_test SOURCES tcp_client_test.cpp LIBS platform)
