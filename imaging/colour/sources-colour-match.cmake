# Nearest-palette-colour matching of the drawing fills.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/colour_match.cpp)
