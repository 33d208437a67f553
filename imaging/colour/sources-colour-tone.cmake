# Histograms, statistics, tables and the automatic tonal corrections.
set(RG_COLOUR_TONE_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_COLOUR_TONE_DIR}/histogram.cpp
  ${RG_COLOUR_TONE_DIR}/tone_curves.cpp
  ${RG_COLOUR_TONE_DIR}/stretch.cpp)
# Edge-aware smoothing engines of the tone mapping and Retinex.
list(APPEND RG_SOURCES
  ${RG_COLOUR_TONE_DIR}/bilateral_grid.cpp
  ${RG_COLOUR_TONE_DIR}/guided_filter.cpp
  ${RG_COLOUR_TONE_DIR}/tone_mapping.cpp
  ${RG_COLOUR_TONE_DIR}/retinex.cpp)
# Counting and table passes shared by the histogram-driven corrections.
list(APPEND RG_SOURCES ${RG_COLOUR_TONE_DIR}/channel_passes.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_COLOUR_TONE_DIR}/tests/equalize_tests.cpp)
