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
