# Timestamp, elapsed-time and UTC-to-local conversions.
target_sources(brasswick PRIVATE
    elapsed_time.cpp
    stamp_reading.cpp
    timestamp_conversions.cpp
    utc_local_time.cpp
)

quillmoth_add_test(NAME brasswick_time_conversions_test
    SOURCES timestamp_conversions_test.cpp elapsed_time_test.cpp utc_local_time_test.cpp
    LIBS brasswick
    ENV "TZ=Asia/Shanghai")

# The number reading is internal to the library: its test compiles it in.
quillmoth_add_test(NAME brasswick_time_stamp_reading_test
    SOURCES stamp_reading_test.cpp stamp_reading.cpp
    LIBS brasswick)
if(TARGET brasswick_time_stamp_reading_test)
    target_include_directories(brasswick_time_stamp_reading_test PRIVATE
        ${CMAKE_SOURCE_DIR}/brasswick)
endif()
