# Noirvane's dialog: the control table, the language texts and the dialog's own
# entry points. The tables and texts are data (data/); tools/gen_dialog.py turns
# them into C++ tables and a resource script of RAWTEXT language files.
set(NV_DIALOG_GEN ${CMAKE_CURRENT_BINARY_DIR}/nvdialog)
set(NV_DIALOG_DATA
  ${NV_DIR}/data/controls.csv
  ${NV_DIR}/data/categories.csv
  ${NV_DIR}/data/groups.csv
  ${NV_DIR}/data/lang/ENGLISHCONTROLS.TXT
  ${NV_DIR}/data/lang/ENGLISHTEXT.TXT
  ${NV_DIR}/data/lang/ENGLISHTEXT2.TXT
  ${NV_DIR}/data/lang/GERMANCONTROLS.TXT
  ${NV_DIR}/data/lang/GERMANTEXT.TXT
  ${NV_DIR}/data/lang/GERMANTEXT2.TXT)
set(NV_DIALOG_OUTPUTS
  ${NV_DIALOG_GEN}/nv_control_table.cpp
  ${NV_DIALOG_GEN}/nv_builtin_texts.cpp
  ${NV_DIALOG_GEN}/nv_language.rc)
add_custom_command(
  OUTPUT ${NV_DIALOG_OUTPUTS}
  COMMAND /usr/bin/python3 ${NV_DIR}/tools/gen_dialog.py ${NV_DIR}/data ${NV_DIALOG_GEN}
  DEPENDS ${NV_DIR}/tools/gen_dialog.py ${NV_DIALOG_DATA}
  COMMENT "Noirvane dialog tables and language files"
  VERBATIM)

# The pictures of the tool buttons, arrows and menu buttons.
add_custom_command(
  OUTPUT ${NV_DIALOG_GEN}/nv_pictures.rc
  COMMAND /usr/bin/python3 ${NV_DIR}/tools/gen_pictures.py ${NV_DIALOG_GEN}
  DEPENDS ${NV_DIR}/tools/gen_pictures.py
  COMMENT "Noirvane tool button pictures"
  VERBATIM)

list(APPEND NV_SOURCES
  ${NV_DIR}/dialog/build_controls.cpp
  ${NV_DIR}/dialog/dialog_settings.cpp
  ${NV_DIR}/dialog/entry_points.cpp
  ${NV_DIR}/dialog/panel.cpp
  ${NV_DIR}/dialog/product.cpp
  ${NV_DIR}/dialog/startup.cpp
  ${NV_DIR}/dialog/texts.cpp
  ${NV_DIR}/dialog/undo.cpp
  ${NV_DIR}/dialog/view_tools.cpp
  ${NV_DIALOG_GEN}/nv_control_table.cpp
  ${NV_DIALOG_GEN}/nv_builtin_texts.cpp)
list(APPEND NV_RESOURCES ${NV_DIALOG_GEN}/nv_language.rc ${NV_DIALOG_GEN}/nv_pictures.rc)
list(APPEND NV_GENERATED_DEPS ${NV_DIALOG_GEN}/nv_language.rc ${NV_DIALOG_GEN}/nv_pictures.rc)

# The dialog tests (the framework's own resources come with the cursors' script).
set(NV_TEST_RES ${NV_DIR}/dialog/tests/resources)
configure_file(${NV_TEST_RES}/dialog_test.rc.in ${NV_DIALOG_GEN}/dialog_test.rc @ONLY)
list(APPEND NV_TESTS
  ${NV_DIR}/dialog/tests/dialog_test.cpp
  ${NV_DIR}/dialog/tests/dialog_settings_test.cpp
  ${NV_DIALOG_GEN}/dialog_test.rc)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
vm_native_path(NV_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
set_source_files_properties(${NV_DIR}/dialog/tests/dialog_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "VM_NV_SCREENSHOT_DIR=\"${NV_SCREENSHOT_DIR}\"")

# The dialog's screenshots as PNG, for a person to look at.
find_program(VM_CONVERT convert)
if(VM_CONVERT)
  add_test(NAME noirvane_dialog_screenshots
           COMMAND sh -c "for f in noirvane_*.bmp; do ${VM_CONVERT} \"$f\" \"\${f%.bmp}.png\" || [ ! -e \"$f\" ] || exit 1; done"
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(noirvane_dialog_screenshots PROPERTIES DEPENDS "${NV_STANDALONE_TEST_SHARDS}" LABELS screenshot)
endif()

# The generator's own checks of the data, on copies with one fault each.
add_test(NAME noirvane_dialog_data_checks COMMAND /usr/bin/python3 ${NV_DIR}/tools/test_gen_dialog.py)
