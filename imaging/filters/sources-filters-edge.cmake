# The guided and cross bilateral exports, local histogram enhancement, the
# multiscale pyramid, the directional blurs and the adaptive filters' exports.
set(RG_FILTERS_EDGE_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_FILTERS_EDGE_DIR}/exports_guided.cpp ${RG_FILTERS_EDGE_DIR}/local_enhance.cpp
     ${RG_FILTERS_EDGE_DIR}/exports_adaptive.cpp ${RG_FILTERS_EDGE_DIR}/multiscale.cpp
     ${RG_FILTERS_EDGE_DIR}/directional_blur.cpp ${RG_FILTERS_EDGE_DIR}/directional_avx2.cpp)
# The AVX2 rows keep each product and sum rounded on its own (no fused multiply-add).
set_source_files_properties(${RG_FILTERS_EDGE_DIR}/directional_avx2.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3;-mavx2;-ffp-contract=off")
list(APPEND RG_NATIVE_TESTS ${RG_FILTERS_EDGE_DIR}/tests/edge_filters_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(edge_filters_crosscheck_driver ${RG_FILTERS_EDGE_DIR}/tests/edge_filters_driver.cpp)
  target_link_libraries(edge_filters_crosscheck_driver PRIVATE rastergem)
  add_test(NAME edge_filters_crosscheck
           COMMAND /usr/bin/python3 ${RG_FILTERS_EDGE_DIR}/tests/edge_filters_crosscheck.py
                   $<TARGET_FILE:edge_filters_crosscheck_driver>)
  set_tests_properties(edge_filters_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 600)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/edge_filters_pe_tests.cpp)
