# Colour and tone: the buffer utilities the core and the file formats call.
set(RG_COLOUR_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_COLOUR_DIR}/row_pack.cpp
  ${RG_COLOUR_DIR}/crop_flip.cpp
  ${RG_COLOUR_DIR}/masks_convert.cpp
  ${RG_COLOUR_DIR}/arith_border_shift.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_COLOUR_DIR}/tests/colour_ops_tests.cpp)
