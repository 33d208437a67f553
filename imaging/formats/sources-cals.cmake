# CALS raster reading: the library's own T.6 decoder.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/cals/cals.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/cals/tests/cals_tests.cpp)
