# Resize and quarter-turn benchmarks of the geometry engines (compared with
# OpenCV and libvips by bench/geometry.py).
if(benchmark_FOUND AND VM_LANE STREQUAL "linux" AND TARGET rastergem)
  add_executable(geometry_bench ${CMAKE_CURRENT_LIST_DIR}/geometry_bench.cpp)
  target_link_libraries(geometry_bench PRIVATE benchmark::benchmark rastergem)
endif()
