# The overlay engine and the colour and detail adjustments built on it.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/colour_adjust.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hsv_match_mask.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/overlay_pins_tests.cpp)
