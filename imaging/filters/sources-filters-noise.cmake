# Additive noise that the coloured noise calls.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/add_noise.cpp)
