# Run control, engine profiles and crawl, page harvest and link decoding.
target_sources(harvest PRIVATE
    engine_crawl.cpp
    engine_host.cpp
    engine_profiles.cpp
    harvest_run.cpp
    link_decoding.cpp
    page_harvest.cpp
    page_links.cpp
    worker_frame.cpp)

# Until the library exports the picture download, every download of a harvest fails.
set(harvest_exported_header "${CMAKE_SOURCE_DIR}/brasswick/include/brasswick.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${harvest_exported_header}")
file(READ "${harvest_exported_header}" harvest_exports)
if(NOT harvest_exports MATCHES "DownloadUrlFile")
    target_compile_definitions(harvest PRIVATE QUILLMOTH_NO_DOWNLOAD_YET)
endif()

quillmoth_add_test(NAME harvest_links_test
    SOURCES link_decoding_test.cpp engine_profiles_test.cpp engine_host_test.cpp
            page_links_test.cpp
    LIBS harvest)

quillmoth_add_test(NAME harvest_run_test
    SOURCES harvest_run_test.cpp
    LIBS harvest
    LABELS threaded)
