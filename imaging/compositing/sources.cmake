# Compositing: the pieces the core's buffer operations call.
set(RG_COMPOSITING_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_COMPOSITING_DIR}/alpha_solid.cpp
  ${RG_COMPOSITING_DIR}/split_rgba_ssse3.cpp)
set_source_files_properties(${RG_COMPOSITING_DIR}/split_rgba_ssse3.cpp PROPERTIES COMPILE_OPTIONS "-mssse3")
