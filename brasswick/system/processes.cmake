target_sources(brasswick PRIVATE processes.cpp)
quillmoth_add_test(NAME brasswick_processes_test SOURCES processes_test.cpp LIBS brasswick
    ENV "RES_OPTIONS=attempts:1 timeout:1")
