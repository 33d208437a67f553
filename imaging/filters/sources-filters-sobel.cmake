# The Sobel gradient magnitude.
set(RG_FILTERS_SOBEL_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_FILTERS_SOBEL_DIR}/sobel.cpp ${RG_FILTERS_SOBEL_DIR}/sobel_avx2.cpp)
set_source_files_properties(${RG_FILTERS_SOBEL_DIR}/sobel_avx2.cpp PROPERTIES COMPILE_OPTIONS "-O3;-mavx2")
list(APPEND RG_NATIVE_TESTS ${RG_FILTERS_SOBEL_DIR}/tests/sobel_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(sobel_crosscheck_driver ${RG_FILTERS_SOBEL_DIR}/tests/sobel_driver.cpp)
  target_link_libraries(sobel_crosscheck_driver PRIVATE rastergem)
  add_test(NAME sobel_crosscheck
           COMMAND /usr/bin/python3 ${RG_FILTERS_SOBEL_DIR}/tests/sobel_crosscheck.py
                   $<TARGET_FILE:sobel_crosscheck_driver>)
  set_tests_properties(sobel_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 600)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/sobel_pe_tests.cpp)
