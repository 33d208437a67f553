# Noirvane's preset browser (preset list, category combos, effect menus,
# thumbnails on the worker pool) and effect pages (Advanced+ layout, group
# panels, side panel, tool pictures, hue bar), with their events.
list(APPEND NV_SOURCES
  ${NV_DIR}/dialog/browser.cpp
  ${NV_DIR}/dialog/thumbnails.cpp
  ${NV_DIR}/dialog/effect_pages.cpp
  ${NV_DIR}/events/browser_events.cpp)
# The thumbnail tests' reference: their gradient reduced by OpenCV at build time.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/nv_thumbnail_reference.h
  COMMAND /usr/bin/python3 ${NV_DIR}/dialog/tests/thumbnail_reference.py ${CMAKE_CURRENT_BINARY_DIR}/nv_thumbnail_reference.h
  DEPENDS ${NV_DIR}/dialog/tests/thumbnail_reference.py)
list(APPEND NV_TESTS ${NV_DIR}/dialog/tests/browser_test.cpp ${NV_DIR}/dialog/tests/thumbnails_at_start.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/nv_thumbnail_reference.h)
vm_native_path(nv_browser_shots ${CMAKE_BINARY_DIR}/screenshots)
set_source_files_properties(${NV_DIR}/dialog/tests/browser_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "VM_NV_SCREENSHOT_DIR=\"${nv_browser_shots}\"")
