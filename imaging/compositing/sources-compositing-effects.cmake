# Image effects: point, palette and cell effects, oil paint, layer and filter-pipeline effects.
set(RG_EFFECTS_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_EFFECTS_DIR}/point_effects.cpp ${RG_EFFECTS_DIR}/oil_paint.cpp
  ${RG_EFFECTS_DIR}/layer_effects.cpp ${RG_EFFECTS_DIR}/pipeline_effects.cpp
  ${RG_EFFECTS_DIR}/painterly.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_EFFECTS_DIR}/tests/point_effects_tests.cpp ${RG_EFFECTS_DIR}/tests/oil_paint_tests.cpp
  ${RG_EFFECTS_DIR}/tests/layer_effects_tests.cpp ${RG_EFFECTS_DIR}/tests/pipeline_effects_tests.cpp
  ${RG_EFFECTS_DIR}/tests/painterly_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(image_effects_crosscheck_driver ${RG_EFFECTS_DIR}/tests/image_effects_driver.cpp)
  target_link_libraries(image_effects_crosscheck_driver PRIVATE rastergem)
  target_include_directories(image_effects_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME image_effects_crosscheck
           COMMAND /usr/bin/python3 ${RG_EFFECTS_DIR}/tests/image_effects_check.py $<TARGET_FILE:image_effects_crosscheck_driver>)
  set_tests_properties(image_effects_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 300)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/effects_pe_tests.cpp)
