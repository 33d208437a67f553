# Grey and 1-bit morphology (morphology.cpp itself is listed with the analysis sources).
set(RG_FILTERS_MORPHO_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_FILTERS_MORPHO_DIR}/morphology_1bit.cpp
  ${RG_FILTERS_MORPHO_DIR}/exports_morphology.cpp ${RG_FILTERS_MORPHO_DIR}/morphology_avx2.cpp)
set_source_files_properties(${RG_FILTERS_MORPHO_DIR}/morphology_avx2.cpp PROPERTIES COMPILE_OPTIONS "-O3;-mavx2")
list(APPEND RG_NATIVE_TESTS ${RG_FILTERS_MORPHO_DIR}/tests/morphology_tests.cpp
  ${RG_FILTERS_MORPHO_DIR}/tests/morphology_span_tests.cpp)
# Exact comparisons with scipy.ndimage and OpenCV (native lane only).
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(morphology_crosscheck_driver ${RG_FILTERS_MORPHO_DIR}/tests/morphology_driver.cpp)
  target_link_libraries(morphology_crosscheck_driver PRIVATE rastergem)
  target_include_directories(morphology_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME morphology_crosscheck
           COMMAND /usr/bin/python3 ${RG_FILTERS_MORPHO_DIR}/tests/morphology_crosscheck.py
                   $<TARGET_FILE:morphology_crosscheck_driver>)
  set_tests_properties(morphology_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 600)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/morphology_pe_tests.cpp)
