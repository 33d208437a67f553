# Grey and 1-bit morphology with fuzzed images, element sizes and contents,
# thinning pair counts and iteration caps.
vm_add_fuzz_target(morphology SOURCES ${CMAKE_CURRENT_LIST_DIR}/morphology_fuzz.cpp LIBS rastergem)
