# Gradient fills, convex hulls, splines, float/integer buffers and the Fourier transform.
set(RG_FILTERS_ANALYSIS_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_FILTERS_ANALYSIS_DIR}/gradient.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/convex_hull.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/spline.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/float_convert.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/fft.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/hamming_window.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/phase_correlation.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/canny.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/canny_avx2.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/deinterlace.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/deskew.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/morphology.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/inpaint.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/dwmtm.cpp
  ${RG_FILTERS_ANALYSIS_DIR}/adaptive_usm.cpp)
# The transform's recurrence and Canny's arithmetic are their contract: no
# fused multiply-adds. Canny's square roots never set errno, so its rows vectorise.
set_source_files_properties(${RG_FILTERS_ANALYSIS_DIR}/fft.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
set_source_files_properties(${RG_FILTERS_ANALYSIS_DIR}/canny.cpp
                            PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-fno-math-errno")
set_source_files_properties(${RG_FILTERS_ANALYSIS_DIR}/canny_avx2.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3;-mavx2;-ffp-contract=off;-fno-math-errno")
list(APPEND RG_NATIVE_TESTS ${RG_FILTERS_ANALYSIS_DIR}/tests/analysis_tests.cpp
     ${RG_FILTERS_ANALYSIS_DIR}/tests/analysis_size_tests.cpp)
# Exact and statistical comparisons with numpy, scipy and OpenCV: the driver
# writes raw results, the script checks them (native lane only).
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(analysis_crosscheck_driver ${RG_FILTERS_ANALYSIS_DIR}/tests/analysis_driver.cpp)
  target_link_libraries(analysis_crosscheck_driver PRIVATE rastergem)
  target_include_directories(analysis_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME analysis_crosscheck
           COMMAND /usr/bin/python3 ${RG_FILTERS_ANALYSIS_DIR}/tests/analysis_crosscheck.py
                   $<TARGET_FILE:analysis_crosscheck_driver>)
  set_tests_properties(analysis_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 600)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/analysis_pe_tests.cpp
                         ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/extent_pe_tests.cpp)
