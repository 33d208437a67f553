# TLA images: the library's own code over zlib and the PAX folder's stream cipher.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tla/tla.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tla/tests/tla_tests.cpp)
