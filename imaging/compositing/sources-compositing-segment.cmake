# Segmented colorize: quantiser, histogram order and one-bit morphology per colour.
set(RG_SEGMENT_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_SEGMENT_DIR}/segmented_colorize.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_SEGMENT_DIR}/tests/segmented_colorize_tests.cpp)
