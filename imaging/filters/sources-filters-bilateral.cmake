# The direct bilateral filter (two-dimensional and separable kernels) and its export.
set(RG_FILTERS_BILATERAL_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_FILTERS_BILATERAL_DIR}/bilateral.cpp ${RG_FILTERS_BILATERAL_DIR}/bilateral_avx2.cpp
  ${RG_FILTERS_BILATERAL_DIR}/exports_bilateral.cpp)
# The AVX2 sums keep each product and sum rounded on its own (no fused multiply-add).
set_source_files_properties(${RG_FILTERS_BILATERAL_DIR}/bilateral_avx2.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3;-mavx2;-ffp-contract=off")
list(APPEND RG_NATIVE_TESTS ${RG_FILTERS_BILATERAL_DIR}/tests/bilateral_tests.cpp
  ${RG_FILTERS_BILATERAL_DIR}/tests/bilateral_bands_tests.cpp ${RG_FILTERS_BILATERAL_DIR}/tests/row_size_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(bilateral_crosscheck_driver ${RG_FILTERS_BILATERAL_DIR}/tests/bilateral_driver.cpp)
  target_link_libraries(bilateral_crosscheck_driver PRIVATE rastergem)
  add_test(NAME bilateral_crosscheck
           COMMAND /usr/bin/python3 ${RG_FILTERS_BILATERAL_DIR}/tests/bilateral_crosscheck.py
                   $<TARGET_FILE:bilateral_crosscheck_driver>)
  set_tests_properties(bilateral_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 600)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/bilateral_pe_tests.cpp)
