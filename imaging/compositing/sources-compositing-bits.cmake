# Bit-level overlays and the two-colour 1-bit drawing.
set(RG_BITS_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_BITS_DIR}/bit_overlay.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_BITS_DIR}/tests/bit_overlay_tests.cpp)
