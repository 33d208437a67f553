# Crackle and fingerprint: chains of the grey morphology, sharpen, emboss and convolution.
set(RG_TEXTURE_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_TEXTURE_DIR}/texture_effects.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_TEXTURE_DIR}/tests/texture_effects_tests.cpp)
