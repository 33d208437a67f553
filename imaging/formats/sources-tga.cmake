# TGA reading and writing: the library's own code.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tga/tga.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tga/tests/tga_tests.cpp)
