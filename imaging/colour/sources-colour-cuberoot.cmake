# Tests of the converters' own cube root and of Lab/Luv values every build shares.
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/cube_root_tests.cpp)
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/known_lab_pe_tests.cpp)
