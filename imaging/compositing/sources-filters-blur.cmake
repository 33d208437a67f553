# The despeckle engine behind the filters' despeckle export.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/despeckle.cpp)
