# Compositing: colour blends through masks, the noise engines.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/blend_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/perlin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grit_noise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coloured_noise.cpp)
