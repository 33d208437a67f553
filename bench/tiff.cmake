# TIFF read and write through the library (driver: bench/tiff.py).
if(benchmark_FOUND)
  add_executable(tiff_bench ${CMAKE_CURRENT_LIST_DIR}/tiff_bench.cpp)
  target_link_libraries(tiff_bench PRIVATE benchmark::benchmark rastergem)
endif()
