# Per-pixel converters and the whole-image colour conversion exports.
set(RG_COLOUR_CONVERT_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_COLOUR_CONVERT_DIR}/colour_convert.cpp ${RG_COLOUR_CONVERT_DIR}/colour_match_exports.cpp
  ${RG_COLOUR_CONVERT_DIR}/convert_sse41.cpp ${RG_COLOUR_CONVERT_DIR}/convert_avx2.cpp
  ${RG_COLOUR_CONVERT_DIR}/convert_avx2_fma.cpp ${RG_COLOUR_CONVERT_DIR}/convert_avx512.cpp)
# The converters' vector kernels, one source built per instruction set and picked
# from the feature word; no contracted multiply-adds anywhere, so every build gives
# the per-pixel code's values (the one with multiply-adds uses them only where they
# give the same bits: convert_avx2_fma.cpp).
set_source_files_properties(${RG_COLOUR_CONVERT_DIR}/colour_convert.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
set_source_files_properties(${RG_COLOUR_CONVERT_DIR}/convert_sse41.cpp PROPERTIES COMPILE_OPTIONS "-msse4.1;-ffp-contract=off")
set_source_files_properties(${RG_COLOUR_CONVERT_DIR}/convert_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")
set_source_files_properties(${RG_COLOUR_CONVERT_DIR}/convert_avx2_fma.cpp PROPERTIES COMPILE_OPTIONS
  "-mavx2;-mfma;-ffp-contract=off")
set_source_files_properties(${RG_COLOUR_CONVERT_DIR}/convert_avx512.cpp PROPERTIES COMPILE_OPTIONS
  "-mavx2;-mavx512f;-mavx512bw;-mavx512vl;-mavx512vbmi;-ffp-contract=off")
list(APPEND RG_NATIVE_TESTS ${RG_COLOUR_CONVERT_DIR}/tests/convert_simd_tests.cpp
  ${RG_COLOUR_CONVERT_DIR}/tests/convert_float_lanes_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(colour_crosscheck_driver ${RG_COLOUR_CONVERT_DIR}/tests/colour_driver.cpp)
  target_link_libraries(colour_crosscheck_driver PRIVATE rastergem)
  target_include_directories(colour_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME colour_crosscheck
           COMMAND /usr/bin/python3 ${RG_COLOUR_CONVERT_DIR}/tests/colour_crosscheck.py $<TARGET_FILE:colour_crosscheck_driver>)
  set_tests_properties(colour_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 300)
endif()
