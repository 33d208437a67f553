# Colour and detail adjustment exports over the compositing implementations.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/effect_exports.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/effects_tests.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/mask_exports_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/convert_forms_tests.cpp)

# Cross-check against numpy transcriptions and scipy's labelling (native lane only).
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(effects_crosscheck_driver ${CMAKE_CURRENT_LIST_DIR}/tests/effects_driver.cpp)
  target_link_libraries(effects_crosscheck_driver PRIVATE rastergem)
  target_include_directories(effects_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME effects_crosscheck
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/effects_check.py $<TARGET_FILE:effects_crosscheck_driver>)
  set_tests_properties(effects_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 120)
endif()

# The colour and tone family through LoadLibrary, as the standalone programs reach it.
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/colour_pe_tests.cpp)
