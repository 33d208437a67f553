# The compositing frame, the blend-mode overlay engine and its export.
set(RG_OVERLAY_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_OVERLAY_DIR}/compositing_frame.cpp
  ${RG_OVERLAY_DIR}/overlay_simd.cpp
  ${RG_OVERLAY_DIR}/overlay_exports.cpp)
# The floating mixes keep the rounding of their written order.
set_source_files_properties(${RG_OVERLAY_DIR}/overlay.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
# The row-blend objects, each in its own file with its own target flags.
list(APPEND RG_SOURCES
  ${RG_OVERLAY_DIR}/row_blend.cpp
  ${RG_OVERLAY_DIR}/row_blend_sse.cpp
  ${RG_OVERLAY_DIR}/row_blend_avx.cpp)
set_source_files_properties(${RG_OVERLAY_DIR}/row_blend_sse.cpp PROPERTIES COMPILE_OPTIONS "-msse3;-ffp-contract=off")
set_source_files_properties(${RG_OVERLAY_DIR}/row_blend_avx.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")
list(APPEND RG_NATIVE_TESTS ${RG_OVERLAY_DIR}/tests/overlay_engine_tests.cpp)
# Cross-check against numpy transcriptions, OpenCV and PIL (native lane only).
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(overlay_crosscheck_driver ${RG_OVERLAY_DIR}/tests/overlay_driver.cpp)
  target_link_libraries(overlay_crosscheck_driver PRIVATE rastergem)
  target_include_directories(overlay_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME overlay_crosscheck
           COMMAND /usr/bin/python3 ${RG_OVERLAY_DIR}/tests/overlay_check.py $<TARGET_FILE:overlay_crosscheck_driver>)
  set_tests_properties(overlay_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 300)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/compositing_pe_tests.cpp)
