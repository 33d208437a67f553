# JPEG decode and encode through the library (driver: bench/jpeg.py).
if(benchmark_FOUND)
  add_executable(jpeg_bench ${CMAKE_CURRENT_LIST_DIR}/jpeg_bench.cpp)
  target_link_libraries(jpeg_bench PRIVATE benchmark::benchmark rastergem)
endif()
