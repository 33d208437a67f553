# PSD reading and writing (the library's own code).
set(RG_PSD_DIR ${CMAKE_CURRENT_LIST_DIR}/psd)
list(APPEND RG_SOURCES
  ${RG_PSD_DIR}/psd_read.cpp
  ${RG_PSD_DIR}/psd_write.cpp
  ${RG_PSD_DIR}/exports_psd.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_PSD_DIR}/tests/psd_tests.cpp)
# Its tool script is found from this folder (__FILE__ is relative under a cache's base folder).
set_source_files_properties(${RG_PSD_DIR}/tests/psd_tests.cpp PROPERTIES
  COMPILE_DEFINITIONS "RG_TOOL_DIR=\"${RG_PSD_DIR}/tests\"")
