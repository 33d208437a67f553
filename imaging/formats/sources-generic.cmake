# The generic image reader over the file-type detection and the format readers.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/generic/generic_read.cpp)
list(APPEND RG_SOURCES_WIN ${CMAKE_CURRENT_LIST_DIR}/generic/generic_hbitmap_win.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/generic/tests/generic_tests.cpp)
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/formats2_pe_tests.cpp)
