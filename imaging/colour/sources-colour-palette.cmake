# Grey conversion, red/blue swaps, grey to 1 bit, palettes and quantisation, depth
# conversions, colour counting and replacement, corrections, buffer logic and shifts.
set(RG_COLOUR_PALETTE_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_COLOUR_PALETTE_DIR}/grey.cpp
  ${RG_COLOUR_PALETTE_DIR}/threshold_1bit.cpp
  ${RG_COLOUR_PALETTE_DIR}/palette.cpp
  ${RG_COLOUR_PALETTE_DIR}/median_cut.cpp
  ${RG_COLOUR_PALETTE_DIR}/depth_convert.cpp
  ${RG_COLOUR_PALETTE_DIR}/colour_count.cpp
  ${RG_COLOUR_PALETTE_DIR}/colour_fix.cpp
  ${RG_COLOUR_PALETTE_DIR}/buffer_logic.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_COLOUR_PALETTE_DIR}/tests/tone_tests.cpp)

# Cross-check against numpy, scikit-image and OpenCV: the driver writes raw
# results, the script compares them (native lane only).
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(tone_crosscheck_driver ${RG_COLOUR_PALETTE_DIR}/tests/tone_driver.cpp)
  target_link_libraries(tone_crosscheck_driver PRIVATE rastergem)
  target_include_directories(tone_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME tone_crosscheck
           COMMAND /usr/bin/python3 ${RG_COLOUR_PALETTE_DIR}/tests/tone_check.py $<TARGET_FILE:tone_crosscheck_driver>)
  set_tests_properties(tone_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 120)
endif()
