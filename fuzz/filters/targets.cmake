# The analysis operations with caller-chosen parameters: hull points, spline
# control points and orders, gradient stops, FFT filter types and parameters.
vm_add_fuzz_target(analysis_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/analysis_params_fuzz.cpp LIBS rastergem)
