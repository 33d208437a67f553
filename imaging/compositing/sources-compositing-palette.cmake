# Palette image overlays and the RGB overlays with opacity, colour key and HSL components.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_overlay.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/palette_overlay_tests.cpp)
