# GIF reading, writing and animation: the library's own LZW codec.
set(RG_GIF_DIR ${CMAKE_CURRENT_LIST_DIR}/gif)
list(APPEND RG_SOURCES
  ${RG_GIF_DIR}/gif_read.cpp
  ${RG_GIF_DIR}/gif_write.cpp
  ${RG_GIF_DIR}/exports_gif.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_GIF_DIR}/tests/gif_tests.cpp)
