# BMP reading and writing (the library's own code over the core's DIB pieces).
set(RG_BMP_DIR ${CMAKE_CURRENT_LIST_DIR}/bmp)
list(APPEND RG_SOURCES
  ${RG_BMP_DIR}/bmp_read.cpp
  ${RG_BMP_DIR}/bmp_write.cpp
  ${RG_BMP_DIR}/exports_bmp.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_BMP_DIR}/tests/bmp_tests.cpp)
