# Colour and detail adjustment exports over the compositing implementations.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/effect_exports.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/effects_tests.cpp)
