# The compositing frame, the blend-mode overlay engine and its export.
set(RG_OVERLAY_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_OVERLAY_DIR}/compositing_frame.cpp
  ${RG_OVERLAY_DIR}/overlay_simd.cpp
  ${RG_OVERLAY_DIR}/overlay_exports.cpp)
# The floating mixes keep the rounding of their written order.
set_source_files_properties(${RG_OVERLAY_DIR}/overlay.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
# The row-blend objects, each in its own file with its own target flags.
list(APPEND RG_SOURCES
  ${RG_OVERLAY_DIR}/row_blend.cpp
  ${RG_OVERLAY_DIR}/row_blend_sse.cpp
  ${RG_OVERLAY_DIR}/row_blend_avx.cpp)
set_source_files_properties(${RG_OVERLAY_DIR}/row_blend_sse.cpp PROPERTIES COMPILE_OPTIONS "-msse3;-ffp-contract=off")
set_source_files_properties(${RG_OVERLAY_DIR}/row_blend_avx.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")
