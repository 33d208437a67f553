# Benchmark of morphology, Sobel, bilateral, motion blur, guided and cross
# bilateral filters (run by bench/neighbourhood.py).
if(benchmark_FOUND)
  add_executable(neighbourhood_bench ${CMAKE_CURRENT_LIST_DIR}/neighbourhood_bench.cpp)
  target_link_libraries(neighbourhood_bench PRIVATE benchmark::benchmark rastergem)
  target_include_directories(neighbourhood_bench PRIVATE ${CMAKE_SOURCE_DIR}/imaging)
endif()
