# Image buffers and output allocation, source and destination managers, the worker pool.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/buffers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_exports.cpp)
list(APPEND RG_SOURCES_WIN
  ${CMAKE_CURRENT_LIST_DIR}/platform_file_win.cpp)
list(APPEND RG_SOURCES_POSIX
  ${CMAKE_CURRENT_LIST_DIR}/platform_file_posix.cpp)
list(APPEND RG_NATIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/buffers_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/io_tests.cpp)
