# Seam carving: energy, cost (one thread or two workers with per-row mutexes), seams.
set(RG_SEAM_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_SEAM_DIR}/seam_carve.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_SEAM_DIR}/tests/seam_carve_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(seam_carve_driver ${RG_SEAM_DIR}/tests/seam_carve_driver.cpp)
  target_link_libraries(seam_carve_driver PRIVATE rastergem)
  target_include_directories(seam_carve_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME seam_carve_reference_check
           COMMAND /usr/bin/python3 ${RG_SEAM_DIR}/tests/seam_carve_check.py $<TARGET_FILE:seam_carve_driver>)
  set_tests_properties(seam_carve_reference_check PROPERTIES LABELS "crosscheck;linux" TIMEOUT 300)
endif()
