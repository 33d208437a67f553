# Benchmark of the Gaussian blur methods, unsharp mask and median (run by bench/filters.py).
if(benchmark_FOUND)
  add_executable(filters_bench ${CMAKE_CURRENT_LIST_DIR}/filters_bench.cpp)
  target_link_libraries(filters_bench PRIVATE benchmark::benchmark rastergem)
  target_include_directories(filters_bench PRIVATE ${CMAKE_SOURCE_DIR}/imaging)
endif()
