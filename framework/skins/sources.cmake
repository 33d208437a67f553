# Skins: palettes (a data table turned into code at build time), the skin file,
# themes and fonts, and the skinned controls.
set(VM_SKIN_PALETTES_CPP ${CMAKE_CURRENT_BINARY_DIR}/skin_palettes.cpp)
add_custom_command(OUTPUT ${VM_SKIN_PALETTES_CPP}
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/make_palettes.py ${CMAKE_CURRENT_LIST_DIR}/palettes.csv
          ${VM_SKIN_PALETTES_CPP}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_palettes.py ${CMAKE_CURRENT_LIST_DIR}/palettes.csv
  COMMENT "Skin palettes from palettes.csv")
list(APPEND VM_FRAMEWORK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/palette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skinned_controls.cpp
  ${VM_SKIN_PALETTES_CPP})
