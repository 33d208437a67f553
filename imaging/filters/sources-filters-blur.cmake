# Gaussian blur engine, unsharp mask and the neighbourhood filters.
set(RG_FILTERS_BLUR_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_FILTERS_BLUR_DIR}/gaussian_engine.cpp
  ${RG_FILTERS_BLUR_DIR}/gaussian_recursive.cpp
  ${RG_FILTERS_BLUR_DIR}/gaussian_box.cpp
  ${RG_FILTERS_BLUR_DIR}/gaussian_kernels.cpp
  ${RG_FILTERS_BLUR_DIR}/gaussian_avx2.cpp
  ${RG_FILTERS_BLUR_DIR}/gaussian_avx512.cpp
  ${RG_FILTERS_BLUR_DIR}/exports_gaussian.cpp
  ${RG_FILTERS_BLUR_DIR}/window_filter.cpp
  ${RG_FILTERS_BLUR_DIR}/convolve.cpp
  ${RG_FILTERS_BLUR_DIR}/box_blur.cpp
  ${RG_FILTERS_BLUR_DIR}/median.cpp)
# The Gaussian kernels are built twice from one source: baseline and AVX2,
# neither fusing multiply-adds, so both give the same bytes.
set_source_files_properties(${RG_FILTERS_BLUR_DIR}/gaussian_kernels.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
set_source_files_properties(${RG_FILTERS_BLUR_DIR}/gaussian_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")
set_source_files_properties(${RG_FILTERS_BLUR_DIR}/gaussian_avx512.cpp
                            PROPERTIES COMPILE_OPTIONS "-mavx2;-mavx512f;-mavx512bw;-mavx512vl;-mavx512vbmi;-ffp-contract=off")
list(APPEND RG_NATIVE_TESTS
  ${RG_FILTERS_BLUR_DIR}/tests/gaussian_tests.cpp
  ${RG_FILTERS_BLUR_DIR}/tests/gaussian_simd_tests.cpp
  ${RG_FILTERS_BLUR_DIR}/tests/window_tests.cpp
  ${RG_FILTERS_BLUR_DIR}/tests/rank_tests.cpp)

# Cross-check against scipy.ndimage and OpenCV: a small driver writes raw
# results, the script compares them (native lane only).
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(filters_crosscheck_driver ${RG_FILTERS_BLUR_DIR}/tests/crosscheck_driver.cpp)
  target_link_libraries(filters_crosscheck_driver PRIVATE rastergem)
  target_include_directories(filters_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME filters_crosscheck
           COMMAND /usr/bin/python3 ${RG_FILTERS_BLUR_DIR}/tests/crosscheck.py $<TARGET_FILE:filters_crosscheck_driver>)
  set_tests_properties(filters_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 300)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/filters_pe_tests.cpp)
# The 3 x 3 median's row passes, also built for AVX2 from the same source.
list(APPEND RG_SOURCES ${RG_FILTERS_BLUR_DIR}/median_avx2.cpp)
set_source_files_properties(${RG_FILTERS_BLUR_DIR}/median_avx2.cpp PROPERTIES COMPILE_OPTIONS "-O3;-mavx2")
