# The direct bilateral filter (two-dimensional and separable kernels).
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bilateral.cpp)
