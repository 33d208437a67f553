# The compositing frame, the blend-mode overlay engine and its export.
set(RG_OVERLAY_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_OVERLAY_DIR}/compositing_frame.cpp
  ${RG_OVERLAY_DIR}/overlay_simd.cpp
  ${RG_OVERLAY_DIR}/overlay_exports.cpp)
# The floating mixes keep the rounding of their written order.
set_source_files_properties(${RG_OVERLAY_DIR}/overlay.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
