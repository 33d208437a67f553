# The displacement transforms built from fuzzed parameters, their pass and dimensions,
# and the perspective warp with fuzzed quadrilaterals.
vm_add_fuzz_target(transforms SOURCES ${CMAKE_CURRENT_LIST_DIR}/transforms_fuzz.cpp LIBS rastergem)
