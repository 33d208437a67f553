# Additive noise (the coloured noise calls its 8-bit engine) and whole-image statistics.
set(RG_FILTERS_NOISE_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_FILTERS_NOISE_DIR}/add_noise.cpp ${RG_FILTERS_NOISE_DIR}/image_stats.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_FILTERS_NOISE_DIR}/tests/noise_stats_tests.cpp)
# The draws and storing rules against a Python transcription, statistics against numpy.
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(noise_stats_crosscheck_driver ${RG_FILTERS_NOISE_DIR}/tests/noise_stats_driver.cpp)
  target_link_libraries(noise_stats_crosscheck_driver PRIVATE rastergem)
  target_include_directories(noise_stats_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME noise_stats_crosscheck
           COMMAND /usr/bin/python3 ${RG_FILTERS_NOISE_DIR}/tests/noise_stats_crosscheck.py
                   $<TARGET_FILE:noise_stats_crosscheck_driver>)
  set_tests_properties(noise_stats_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 600)
endif()
list(APPEND RG_PE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/noise_pe_tests.cpp)
