# Geometry: the thread's displacement-transform list and the pass through it.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/transforms/transforms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transforms/transform_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transforms/exports_transforms.cpp)
list(APPEND RG_NATIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/transforms_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(transforms_ref_driver ${CMAKE_CURRENT_LIST_DIR}/tests/transforms_ref_driver.cpp)
  target_link_libraries(transforms_ref_driver PRIVATE rastergem)
  add_test(NAME transforms_reference_check
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/transforms_check.py $<TARGET_FILE:transforms_ref_driver>)
  set_tests_properties(transforms_reference_check PROPERTIES LABELS "linux;independent" TIMEOUT 300)
endif()
if(VM_LANE STREQUAL "windows-x64")
  # A program of its own: it starts the worker pool and stops it before freeing the library.
  vm_add_gtest(rastergem_transforms_pe_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/transforms_pe_tests.cpp
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set_property(TEST rastergem_transforms_pe_tests APPEND PROPERTY LABELS needs-wine-lane)
endif()
