# Geometry: polygon geometry, the perspective warp and the push distortion.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/polywarp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polywarp_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports_polywarp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/push.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports_push.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/polywarp_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")
list(APPEND RG_NATIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/polywarp_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/push_tests.cpp)
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/polywarp_pe_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(polywarp_ref_driver ${CMAKE_CURRENT_LIST_DIR}/tests/polywarp_ref_driver.cpp)
  target_link_libraries(polywarp_ref_driver PRIVATE rastergem)
  add_test(NAME polywarp_reference_check
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/polywarp_check.py $<TARGET_FILE:polywarp_ref_driver>)
  set_tests_properties(polywarp_reference_check PROPERTIES LABELS "linux;independent" TIMEOUT 300)
endif()
