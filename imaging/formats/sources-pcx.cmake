# PCX reading and writing: the library's own code.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcx/pcx.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/pcx/tests/pcx_tests.cpp)
