# The framework's widgets: tone curves and the curve editor, histograms, the
# navigator, colour readout and eyedropper, brush strokes and mask blending.
list(APPEND VM_FRAMEWORK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/curves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/histograms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/curve_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/histogram_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brush.cpp)
