# PNG decode and encode through the library (driver: bench/png.py).
if(benchmark_FOUND)
  add_executable(png_bench ${CMAKE_CURRENT_LIST_DIR}/png_bench.cpp)
  target_link_libraries(png_bench PRIVATE benchmark::benchmark rastergem)
endif()
