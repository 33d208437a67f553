# Windows metafiles through GDI (Windows builds only).
list(APPEND RG_SOURCES_WIN ${CMAKE_CURRENT_LIST_DIR}/metafile/metafile_win.cpp)
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/formats3_pe_tests.cpp)
