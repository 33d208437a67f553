# Huelave's correction core on the framework's threads, one library per
# 256-control framework variant (huelave_correction_<config>), over the
# portable engine. Included by products/huelave/CMakeLists.txt.
set(HL_RENDER_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${HL_RENDER_DIR}/../engine/CMakeLists.txt)

foreach(config plugin standalone)
  add_library(huelave_correction_${config} STATIC ${HL_RENDER_DIR}/correction_worker.cpp
              ${HL_RENDER_DIR}/correction_colour.cpp)
  target_link_libraries(huelave_correction_${config} PUBLIC huelave_engine framework_${config}_n256)
endforeach()
vm_add_gtest(huelave_correction_tests SOURCES ${HL_RENDER_DIR}/tests/correction_test.cpp ${VM_FRAMEWORK_RESOURCES}
             LIBS huelave_correction_standalone TIMEOUT 600)

# The correction's benchmark on the framework's threads (scripts/bench huelave; never a test).
if(VM_LANE STREQUAL "windows-x64")
  add_executable(huelave_bench ${HL_RENDER_DIR}/bench/hl_render_bench.cpp ${VM_FRAMEWORK_RESOURCES})
  target_link_libraries(huelave_bench PRIVATE huelave_correction_standalone)
endif()
