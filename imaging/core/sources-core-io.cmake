# Image buffers and output allocation, source and destination managers, the worker pool.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/buffers.cpp)
list(APPEND RG_NATIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/buffers_tests.cpp)
