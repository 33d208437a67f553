# PNG reading and writing over libpng.
set(RG_PNG_DIR ${CMAKE_CURRENT_LIST_DIR}/png)
list(APPEND RG_SOURCES
  ${RG_PNG_DIR}/png_common.cpp
  ${RG_PNG_DIR}/png_read.cpp
  ${RG_PNG_DIR}/png_write.cpp
  ${RG_PNG_DIR}/exports_png.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_PNG_DIR}/tests/png_tests.cpp)
# Its tool script is found from this folder (__FILE__ is relative under a cache's base folder).
set_source_files_properties(${RG_PNG_DIR}/tests/png_tests.cpp PROPERTIES
  COMPILE_DEFINITIONS "RG_TOOL_DIR=\"${RG_PNG_DIR}/tests\"")
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/png_pe_tests.cpp)
list(APPEND RG_LINK_NATIVE png z)
list(APPEND RG_LINK_WIN png z)
