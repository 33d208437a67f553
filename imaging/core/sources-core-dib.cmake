# File-type detection, row converters, solid rectangles, packed DIBs and the
# buffer and channel operations.
set(RG_CORE_DIB_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_CORE_DIB_DIR}/filetype.cpp
  ${RG_CORE_DIB_DIR}/exports_filetype.cpp
  ${RG_CORE_DIB_DIR}/convert_rows.cpp
  ${RG_CORE_DIB_DIR}/swap_rb_ssse3.cpp
  ${RG_CORE_DIB_DIR}/fill_rect.cpp
  ${RG_CORE_DIB_DIR}/dib.cpp
  ${RG_CORE_DIB_DIR}/exports_fill.cpp
  ${RG_CORE_DIB_DIR}/exports_dib.cpp
  ${RG_CORE_DIB_DIR}/exports_buffer.cpp)
# The vector kernel checks the processor's feature word before it runs.
set_source_files_properties(${RG_CORE_DIB_DIR}/swap_rb_ssse3.cpp PROPERTIES COMPILE_OPTIONS "-mssse3")
list(APPEND RG_NATIVE_TESTS
  ${RG_CORE_DIB_DIR}/tests/filetype_tests.cpp
  ${RG_CORE_DIB_DIR}/tests/convert_rows_tests.cpp
  ${RG_CORE_DIB_DIR}/tests/fill_rect_tests.cpp
  ${RG_CORE_DIB_DIR}/tests/dib_tests.cpp
  ${RG_CORE_DIB_DIR}/tests/buffer_ops_tests.cpp)
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/buffers_pe_tests.cpp)
