# Row converters and channel operations on a 24-megapixel image (bench/core.py
# runs it beside the same work in OpenCV).
if(benchmark_FOUND)
  add_executable(bench_core ${CMAKE_CURRENT_LIST_DIR}/core_bench.cpp)
  target_link_libraries(bench_core PRIVATE rastergem benchmark::benchmark)
endif()
