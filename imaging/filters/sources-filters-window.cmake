# Window functions (Hamming lives in hamming_window.cpp), look-up tables and the crossover matrix.
set(RG_FILTERS_WINDOW_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_FILTERS_WINDOW_DIR}/window_lut.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_FILTERS_WINDOW_DIR}/tests/window_lut_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(window_lut_crosscheck_driver ${RG_FILTERS_WINDOW_DIR}/tests/window_lut_driver.cpp)
  target_link_libraries(window_lut_crosscheck_driver PRIVATE rastergem)
  add_test(NAME window_lut_crosscheck
           COMMAND /usr/bin/python3 ${RG_FILTERS_WINDOW_DIR}/tests/window_lut_crosscheck.py
                   $<TARGET_FILE:window_lut_crosscheck_driver>)
  set_tests_properties(window_lut_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 600)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/window_lut_pe_tests.cpp)
