# Alpha blends of images and colour through masks, with their exports.
set(RG_ALPHA_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_ALPHA_DIR}/alpha_blend.cpp ${RG_ALPHA_DIR}/mask_exports.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_ALPHA_DIR}/tests/alpha_blend_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(compositing_crosscheck_driver ${RG_ALPHA_DIR}/tests/compositing_driver.cpp)
  target_link_libraries(compositing_crosscheck_driver PRIVATE rastergem)
  target_include_directories(compositing_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME compositing_crosscheck
           COMMAND /usr/bin/python3 ${RG_ALPHA_DIR}/tests/compositing_check.py $<TARGET_FILE:compositing_crosscheck_driver>)
  set_tests_properties(compositing_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 300)
endif()
list(APPEND RG_NATIVE_TESTS ${RG_ALPHA_DIR}/tests/colour_mask_tests.cpp)
