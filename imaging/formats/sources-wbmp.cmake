# WBMP reading and writing: the library's own code.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/wbmp/wbmp.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/wbmp/tests/wbmp_tests.cpp)
