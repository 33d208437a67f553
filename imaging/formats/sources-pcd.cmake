# Photo CD reading: the library's own code.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcd/pcd.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/pcd/tests/pcd_tests.cpp)
