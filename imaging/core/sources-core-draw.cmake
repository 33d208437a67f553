# Drawing primitives (polygons, lines, ellipses), colour-match masks, flood fill,
# divide-and-fill, the noise exports and the ext-hook table: portable code.
set(RG_CORE_DRAW_DIR ${CMAKE_CURRENT_LIST_DIR}/draw)
list(APPEND RG_SOURCES
  ${RG_CORE_DRAW_DIR}/polygon.cpp
  ${RG_CORE_DRAW_DIR}/lines.cpp
  ${RG_CORE_DRAW_DIR}/ellipse.cpp
  ${RG_CORE_DRAW_DIR}/flood_fill.cpp
  ${RG_CORE_DRAW_DIR}/divide_fill.cpp
  ${RG_CORE_DRAW_DIR}/exports_draw.cpp
  ${RG_CORE_DRAW_DIR}/exports_noise.cpp
  ${RG_CORE_DRAW_DIR}/ext_hook.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_CORE_DRAW_DIR}/tests/polygon_tests.cpp
  ${RG_CORE_DRAW_DIR}/tests/lines_ellipse_tests.cpp
  ${RG_CORE_DRAW_DIR}/tests/regions_tests.cpp
  ${RG_CORE_DRAW_DIR}/tests/noise_tests.cpp)
# Independent checks: polygons against skimage.draw.polygon and an even-odd transcription,
# lines and ellipses against skimage.draw, flood fill against scipy.ndimage.label.
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(draw_ref_driver ${RG_CORE_DRAW_DIR}/tests/draw_ref_driver.cpp)
  target_link_libraries(draw_ref_driver PRIVATE rastergem)
  add_test(NAME draw_skimage_check
    COMMAND /usr/bin/python3 ${RG_CORE_DRAW_DIR}/tests/skimage_check.py $<TARGET_FILE:draw_ref_driver>)
  set_tests_properties(draw_skimage_check PROPERTIES LABELS "linux;independent" TIMEOUT 300)
endif()
