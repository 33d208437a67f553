# Noirvane's menus and commands, the mouse tools on the preview and the preset file dialogs.
list(APPEND NV_SOURCES ${NV_DIR}/events/menus.cpp ${NV_DIR}/events/preview_tools.cpp
  ${NV_DIR}/presets/preset_dialogs.cpp ${NV_DIR}/dialog/menu_bar.cpp)
list(APPEND NV_TESTS ${NV_DIR}/events/tests/menus_test.cpp)
set_source_files_properties(${NV_DIR}/events/tests/menus_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "VM_NV_SCREENSHOT_DIR=\"${NV_SCREENSHOT_DIR}\"")
# The menu bar once more at a 144 dpi screen scale (the standalone program's five buttons).
if(VM_LANE STREQUAL "windows-x64")
  vm_add_display_test(noirvane_menu_bar_144dpi
           COMMAND sh ${NV_DIR}/events/tests/run_at_dpi.sh 144 $<TARGET_FILE:noirvane_standalone_tests>
                   "NoirvaneToolsTest.MenuBarShowsEveryButton" ${CMAKE_CURRENT_BINARY_DIR}/dpi144)
  set_tests_properties(noirvane_menu_bar_144dpi PROPERTIES TIMEOUT 120 LABELS "${VM_LANE};display")
endif()
