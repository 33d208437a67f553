# Benchmark of the Fourier transform, Canny and phase correlation (run by bench/analysis.py).
if(benchmark_FOUND)
  add_executable(analysis_bench ${CMAKE_CURRENT_LIST_DIR}/analysis_bench.cpp)
  target_link_libraries(analysis_bench PRIVATE benchmark::benchmark rastergem)
  target_include_directories(analysis_bench PRIVATE ${CMAKE_SOURCE_DIR}/imaging)
endif()
