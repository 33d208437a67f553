# BMP reading and writing (the library's own code over the core's DIB pieces).
set(RG_BMP_DIR ${CMAKE_CURRENT_LIST_DIR}/bmp)
list(APPEND RG_SOURCES
  ${RG_BMP_DIR}/bmp_read.cpp
  ${RG_BMP_DIR}/bmp_write.cpp
  ${RG_BMP_DIR}/exports_bmp.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_BMP_DIR}/tests/bmp_tests.cpp)
# Its tool script is found from this folder (__FILE__ is relative under a cache's base folder).
set_source_files_properties(${RG_BMP_DIR}/tests/bmp_tests.cpp PROPERTIES
  COMPILE_DEFINITIONS "RG_TOOL_DIR=\"${RG_BMP_DIR}/tests\"")
