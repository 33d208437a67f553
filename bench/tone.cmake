# Grey conversion, error diffusion and quantisation on a 24-megapixel image
# (bench/tone.py runs it beside the same work in OpenCV and PIL).
if(benchmark_FOUND)
  add_executable(bench_tone ${CMAKE_CURRENT_LIST_DIR}/tone_bench.cpp)
  target_link_libraries(bench_tone PRIVATE rastergem benchmark::benchmark)
endif()
