# Chroma key.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/chroma_key.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/chroma_key_tests.cpp)
