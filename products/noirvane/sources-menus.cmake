# Noirvane's menus and commands, the mouse tools on the preview and the preset file dialogs.
list(APPEND NV_SOURCES ${NV_DIR}/events/menus.cpp ${NV_DIR}/events/preview_tools.cpp
  ${NV_DIR}/presets/preset_dialogs.cpp ${NV_DIR}/dialog/menu_bar.cpp)
list(APPEND NV_TESTS ${NV_DIR}/events/tests/menus_test.cpp)
set_source_files_properties(${NV_DIR}/events/tests/menus_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "VM_NV_SCREENSHOT_DIR=\"${NV_SCREENSHOT_DIR}\"")
