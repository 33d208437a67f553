# Geometry: resize engines and kernels, rotations, shears, reflection.
set(RG_GEO_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_GEO_DIR}/palette_match.cpp
  ${RG_GEO_DIR}/bicubic_calc.cpp
  ${RG_GEO_DIR}/resize.cpp
  ${RG_GEO_DIR}/resize_filter.cpp
  ${RG_GEO_DIR}/resize_onebit.cpp
  ${RG_GEO_DIR}/resize_palette.cpp
  ${RG_GEO_DIR}/resize_palette_avx2.cpp
  ${RG_GEO_DIR}/scale2x.cpp
  ${RG_GEO_DIR}/resize_masked.cpp
  ${RG_GEO_DIR}/resize_simd.cpp
  ${RG_GEO_DIR}/resize_sse3.cpp
  ${RG_GEO_DIR}/resize_avx2.cpp
  ${RG_GEO_DIR}/resize_bilinear_avx2.cpp
  ${RG_GEO_DIR}/decimate_ssse3.cpp
  ${RG_GEO_DIR}/decimate_avx2.cpp
  ${RG_GEO_DIR}/decimate_sse41.cpp
  ${RG_GEO_DIR}/rotate_quarter.cpp
  ${RG_GEO_DIR}/rotate_simd.cpp
  ${RG_GEO_DIR}/rotate_angle.cpp
  ${RG_GEO_DIR}/shear_reflect.cpp
  ${RG_GEO_DIR}/exports_geometry.cpp)
# Each vector kernel is built for its own instruction set and reached only
# through the feature word; everything else stays baseline. The AVX2 kernels
# must not fuse multiply-adds, so that they give the SSE3 kernels' bytes.
set_source_files_properties(${RG_GEO_DIR}/resize.cpp PROPERTIES COMPILE_OPTIONS "-O3")
set_source_files_properties(${RG_GEO_DIR}/resize_sse3.cpp PROPERTIES COMPILE_OPTIONS "-msse3")
set_source_files_properties(${RG_GEO_DIR}/resize_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma;-ffp-contract=off")
set_source_files_properties(${RG_GEO_DIR}/resize_bilinear_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")
set_source_files_properties(${RG_GEO_DIR}/decimate_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2")
set_source_files_properties(${RG_GEO_DIR}/resize_palette_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")
set_source_files_properties(${RG_GEO_DIR}/decimate_ssse3.cpp PROPERTIES COMPILE_OPTIONS "-mssse3")
set_source_files_properties(${RG_GEO_DIR}/rotate_simd.cpp PROPERTIES COMPILE_OPTIONS "-mssse3")
set_source_files_properties(${RG_GEO_DIR}/decimate_sse41.cpp PROPERTIES COMPILE_OPTIONS "-msse4.1")
list(APPEND RG_NATIVE_TESTS
  ${RG_GEO_DIR}/tests/resize_tests.cpp
  ${RG_GEO_DIR}/tests/resize_modes_tests.cpp
  ${RG_GEO_DIR}/tests/resize_onebit_tests.cpp
  ${RG_GEO_DIR}/tests/resize_palette_tests.cpp
  ${RG_GEO_DIR}/tests/scale2x_tests.cpp
  ${RG_GEO_DIR}/tests/resize_masked_tests.cpp
  ${RG_GEO_DIR}/tests/resize_simd_tests.cpp
  ${RG_GEO_DIR}/tests/rotate_tests.cpp
  ${RG_GEO_DIR}/tests/geometry_pin_tests.cpp)
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/geometry_pe_tests.cpp)
# Independent check against OpenCV and numpy through a small native driver.
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(geometry_ref_driver ${RG_GEO_DIR}/tests/geometry_ref_driver.cpp)
  target_link_libraries(geometry_ref_driver PRIVATE rastergem)
  add_test(NAME geometry_opencv_check
    COMMAND /usr/bin/python3 ${RG_GEO_DIR}/tests/opencv_check.py $<TARGET_FILE:geometry_ref_driver>)
  set_tests_properties(geometry_opencv_check PROPERTIES LABELS "linux;independent")
  add_test(NAME geometry_onebit_check
    COMMAND /usr/bin/python3 ${RG_GEO_DIR}/tests/onebit_check.py $<TARGET_FILE:geometry_ref_driver>)
  set_tests_properties(geometry_onebit_check PROPERTIES LABELS "linux;independent")
  add_test(NAME geometry_palette_check
    COMMAND /usr/bin/python3 ${RG_GEO_DIR}/tests/palette_check.py $<TARGET_FILE:geometry_ref_driver>)
  set_tests_properties(geometry_palette_check PROPERTIES LABELS "linux;independent")
  add_test(NAME geometry_scale2x_check
    COMMAND /usr/bin/python3 ${RG_GEO_DIR}/tests/scale2x_check.py $<TARGET_FILE:geometry_ref_driver>)
  set_tests_properties(geometry_scale2x_check PROPERTIES LABELS "linux;independent")
  add_test(NAME geometry_masked_check
    COMMAND /usr/bin/python3 ${RG_GEO_DIR}/tests/masked_check.py $<TARGET_FILE:geometry_ref_driver>)
  set_tests_properties(geometry_masked_check PROPERTIES LABELS "linux;independent")
endif()
