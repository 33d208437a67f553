# The drawing canvas and the pictures of canvas controls.
list(APPEND VM_FRAMEWORK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas_images.cpp)
