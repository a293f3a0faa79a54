target_sources(brasswick PRIVATE wav.cpp)
quillmoth_add_test(NAME brasswick_wav_test SOURCES wav_test.cpp LIBS brasswick
    ENV "BRASSWICK_ANSI_CODEPAGE=gb18030")
