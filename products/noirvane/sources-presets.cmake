# Noirvane's presets: the built-in preset table is data (data/presets.txt) that
# tools/gen_presets.py checks against the groups and the control table and turns
# into C++; the group rules, resets and preset files are code.
set(NV_PRESETS_GEN ${CMAKE_CURRENT_BINARY_DIR}/nvpresets)
add_custom_command(
  OUTPUT ${NV_PRESETS_GEN}/nv_preset_table.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NV_PRESETS_GEN}
  COMMAND /usr/bin/python3 ${NV_DIR}/tools/gen_presets.py ${NV_DIR}/data ${NV_PRESETS_GEN}/nv_preset_table.cpp
  DEPENDS ${NV_DIR}/tools/gen_presets.py ${NV_DIR}/data/presets.txt ${NV_DIR}/data/groups.csv ${NV_DIR}/data/controls.csv
  COMMENT "Noirvane built-in presets"
  VERBATIM)

list(APPEND NV_SOURCES
  ${NV_DIR}/presets/builtin.cpp
  ${NV_DIR}/presets/files.cpp
  ${NV_DIR}/parse/preset_files.cpp
  ${NV_DIR}/presets/save_dialog.cpp
  ${NV_PRESETS_GEN}/nv_preset_table.cpp)

list(APPEND NV_RESOURCES ${NV_DIR}/presets/resources/save_preset.rc)

list(APPEND NV_TESTS ${NV_DIR}/presets/tests/presets_test.cpp)

# The generator refuses faulty data (copies with one fault each).
add_test(NAME noirvane_preset_data_checks COMMAND /usr/bin/python3 ${NV_DIR}/tools/test_gen_presets.py)
