# Row kernels of the whole-image operations, each file with its own target flags.
set(RG_KERNELS_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_KERNELS_DIR}/row_kernels_sse2.cpp
  ${RG_KERNELS_DIR}/row_kernels_sse41.cpp)
set_source_files_properties(${RG_KERNELS_DIR}/row_kernels_sse2.cpp PROPERTIES COMPILE_OPTIONS "-msse2")
set_source_files_properties(${RG_KERNELS_DIR}/row_kernels_sse41.cpp PROPERTIES COMPILE_OPTIONS "-msse4.1")
list(APPEND RG_NATIVE_TESTS ${RG_KERNELS_DIR}/tests/row_kernels_tests.cpp)
