# Benchmark of the compositing overlays (run by bench/compositing.py).
if(VM_LANE STREQUAL "linux")
  add_executable(compositing_bench ${CMAKE_CURRENT_LIST_DIR}/compositing_bench.cpp)
  target_link_libraries(compositing_bench PRIVATE rastergem)
endif()
