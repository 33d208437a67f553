# ICO and CUR files: the library's own code.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ico/ico.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/ico/tests/ico_tests.cpp)
