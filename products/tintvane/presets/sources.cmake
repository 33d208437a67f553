# Tintvane's presets: the built-in preset table is data (data/presets.csv) that
# tools/gen_presets.py checks against the groups and the controls and turns into
# C++; the preset files' parser (parse/) is portable and built natively as well.
set(TV_PRESETS_GEN ${CMAKE_CURRENT_BINARY_DIR}/tvpresets)
add_custom_command(
  OUTPUT ${TV_PRESETS_GEN}/tv_preset_table.cpp
  COMMAND /usr/bin/python3 ${TV_DIR}/tools/gen_presets.py ${TV_DIR}/data ${TV_PRESETS_GEN}/tv_preset_table.cpp
  DEPENDS ${TV_DIR}/tools/gen_presets.py ${TV_DIR}/data/presets.csv ${TV_DIR}/data/groups.csv
          ${TV_DIR}/data/controls.csv
  COMMENT "Tintvane built-in presets"
  VERBATIM)
list(APPEND TV_SOURCES
  ${TV_DIR}/presets/builtin.cpp
  ${TV_DIR}/presets/files.cpp
  ${TV_DIR}/presets/parse/tnp_files.cpp
  ${TV_PRESETS_GEN}/tv_preset_table.cpp)

# Tests, per configuration (added by the product's CMakeLists once tintvane_core_<config> exists).
function(tv_add_preset_tests config)
  # Every built-in row through the value cache and the render, no dialog.
  vm_add_gtest(tintvane_${config}_builtin_preset_tests TIMEOUT 600
               SOURCES ${TV_DIR}/presets/tests/builtin_render_test.cpp ${TV_RESOURCES} ${NV_SHARED_RESOURCES}
                       ${VM_PROGRAM_MANIFEST}
               LIBS tintvane_core_${config})
endfunction()

function(tv_add_preset_dialog_tests config)
  # Preset files and built-in presets in the live dialog.
  vm_add_gtest(tintvane_${config}_preset_dialog_tests OWN_MAIN DISPLAY TIMEOUT 600
               SOURCES ${TV_DIR}/presets/tests/preset_dialog_test.cpp ${TV_RESOURCES} ${NV_SHARED_RESOURCES}
                       ${VM_PROGRAM_MANIFEST}
               LIBS tintvane_core_${config})
endfunction()

# The preset list's pictures: converted once both dialog programs wrote theirs.
function(tv_add_preset_screenshots)
  if(VM_CONVERT)
    add_test(NAME tintvane_preset_screenshots
             COMMAND sh -c "for f in tintvane_presets_*.bmp; do ${VM_CONVERT} \"$f\" \"\${f%.bmp}.png\" || [ ! -e \"$f\" ] || exit 1; done"
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
    set_tests_properties(tintvane_preset_screenshots PROPERTIES
                         DEPENDS "tintvane_plugin_preset_dialog_tests;tintvane_standalone_preset_dialog_tests"
                         LABELS screenshot)
  endif()
endfunction()

# The generator refuses faulty rows (copies with one fault each).
add_test(NAME tintvane_preset_data_checks COMMAND /usr/bin/python3 ${TV_DIR}/tools/test_gen_presets.py)
set_tests_properties(tintvane_preset_data_checks PROPERTIES LABELS "${VM_LANE}" TIMEOUT 120)
