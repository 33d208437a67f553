# The shell's image list, controls, menu, file dialogs, colour management,
# options dialog and LR write-back, in the 400- and 256-control shells, under
# Wine and Xvfb with the wine lane's imaging library, lcms2 and Negafold.
# Included at the end of the top directory, once the framework's variants and
# resources exist.
set(SHELL_UI_DIR ${CMAKE_CURRENT_LIST_DIR})
set(SHELL_UI_BIN ${CMAKE_BINARY_DIR}/host/standalone/uitests)
set(fixtures "${SHELL_UI_BIN}/shell fixtures")
set(raw_fixtures "${SHELL_UI_BIN}/shell fixtures/raw")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
vm_native_path(fixtures_win "${fixtures}")
vm_native_path(raw_win "${raw_fixtures}")
vm_native_path(shots_win "${CMAKE_BINARY_DIR}/screenshots")
foreach(v fixtures_win raw_win shots_win)
  string(REPLACE "/" "\\\\" ${v} "${${v}}")
endforeach()
get_property(shell_rc GLOBAL PROPERTY VM_HOST_STANDALONE_RESOURCES)

foreach(count 400 256)
  set(name shell_ui_n${count}_tests)
  vm_add_gtest(${name} SOURCES ${SHELL_UI_DIR}/shell_lists_test.cpp ${SHELL_UI_DIR}/shell_dialog_test.cpp
               ${SHELL_UI_DIR}/shell_options_test.cpp
               ${shell_rc} ${VM_FRAMEWORK_RESOURCES} ${VM_PROGRAM_MANIFEST}
               LIBS framework_standalone_n${count} DISPLAY TIMEOUT 300
               DEFINES "VM_SHELL_FIXTURES=\"${fixtures_win}\"" "VM_RAW_FIXTURES=\"${raw_win}\""
                       "VM_SHELL_SCREENSHOTS=\"${shots_win}\"")
  vm_add_standalone_profiles(${name})
  set_property(TEST ${name} APPEND PROPERTY LABELS needs-wine-lane)
endforeach()

# The photos come from the 400-control program's build of the Adobe RGB profile.
set(adobe ${CMAKE_BINARY_DIR}/shell_ui_n400_tests_profiles/ADOBERGB.ICC)
set(fixture_files "${fixtures}/one.jpg" "${fixtures}/display_expected.txt" "${raw_fixtures}/tiny camera.dng")
add_custom_command(OUTPUT ${fixture_files}
  COMMAND /usr/bin/python3 -W ignore ${SHELL_UI_DIR}/make_shell_fixtures.py ${fixtures} ${adobe}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/platform/negafold/tests/make_dng.py ${raw_fixtures}
  DEPENDS ${SHELL_UI_DIR}/make_shell_fixtures.py ${CMAKE_SOURCE_DIR}/platform/negafold/tests/make_dng.py
          shell_ui_n400_tests_profiles
  COMMENT "Photos of the shell tests")
add_custom_target(shell_ui_fixtures DEPENDS ${fixture_files})
add_dependencies(shell_ui_n400_tests shell_ui_fixtures)
add_dependencies(shell_ui_n256_tests shell_ui_fixtures)

find_program(VM_CONVERT convert)
if(VM_CONVERT)
  add_test(NAME shell_ui_screenshots
           COMMAND sh -c "for f in shell_*.bmp; do ${VM_CONVERT} \"$f\" \"\${f%.bmp}.png\" || exit 1; done"
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(shell_ui_screenshots PROPERTIES DEPENDS "shell_ui_n400_tests;shell_ui_n256_tests"
                       LABELS screenshot)
endif()
