# Gaussian blur engine, unsharp mask and the neighbourhood filters.
set(RG_FILTERS_BLUR_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_FILTERS_BLUR_DIR}/gaussian_engine.cpp
  ${RG_FILTERS_BLUR_DIR}/gaussian_recursive.cpp
  ${RG_FILTERS_BLUR_DIR}/gaussian_box.cpp
  ${RG_FILTERS_BLUR_DIR}/exports_gaussian.cpp
  ${RG_FILTERS_BLUR_DIR}/window_filter.cpp
  ${RG_FILTERS_BLUR_DIR}/convolve.cpp
  ${RG_FILTERS_BLUR_DIR}/box_blur.cpp
  ${RG_FILTERS_BLUR_DIR}/median.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_FILTERS_BLUR_DIR}/tests/gaussian_tests.cpp
  ${RG_FILTERS_BLUR_DIR}/tests/window_tests.cpp
  ${RG_FILTERS_BLUR_DIR}/tests/rank_tests.cpp)
