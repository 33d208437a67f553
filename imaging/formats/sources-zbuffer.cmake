# Compressed buffers over zlib.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/zbuffer/zbuffer.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/zbuffer/tests/zbuffer_tests.cpp)
list(APPEND RG_LINK_NATIVE z)
list(APPEND RG_LINK_WIN z)
