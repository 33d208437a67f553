# Table application, the double threshold and the double median the filters call.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/threshold_double.cpp
  ${CMAKE_CURRENT_LIST_DIR}/median_double.cpp)
