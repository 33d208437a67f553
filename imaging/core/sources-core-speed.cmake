# Row kernels of the 8-bit channel operations: plain loops and SSSE3 shuffles.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pixel_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_rows_ssse3.cpp)
# Entered only when the feature word has SSSE3.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/pixel_rows_ssse3.cpp PROPERTIES COMPILE_OPTIONS "-mssse3")
list(APPEND RG_NATIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/pixel_rows_tests.cpp)
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/dib_bounds_pe_tests.cpp)
