# The framework's widgets: tone curves and the curve editor, histograms.
list(APPEND VM_FRAMEWORK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/curves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/histograms.cpp)
