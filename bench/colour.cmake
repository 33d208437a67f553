# Benchmark of the whole-image colour conversions (run by bench/colour.py).
if(VM_LANE STREQUAL "linux")
  add_executable(colour_bench ${CMAKE_CURRENT_LIST_DIR}/colour_bench.cpp)
  target_link_libraries(colour_bench PRIVATE rastergem)
endif()
