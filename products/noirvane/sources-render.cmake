# Render area: the effect worker and its stages, the render entry points, the
# tiled histogram equalisation and the aging noise.
set(NV_RENDER_DIR ${CMAKE_CURRENT_LIST_DIR}/render)
list(APPEND NV_SOURCES
  ${NV_RENDER_DIR}/state.cpp
  ${NV_RENDER_DIR}/render_shared.cpp
  ${NV_RENDER_DIR}/effect_worker.cpp
  ${NV_RENDER_DIR}/aging_texture.cpp
  ${NV_RENDER_DIR}/tonal_looks.cpp)
list(APPEND NV_SOURCES ${NV_RENDER_DIR}/render.cpp)

# The tiled equalisation on its own, per framework variant in both control
# counts: noirvane_core links the 400-control one, the contrast product the
# 256-control one (the same code, never a copy).
foreach(config plugin standalone)
  foreach(count 400 256)
    add_library(noirvane_equalize_${config}_n${count} STATIC ${NV_RENDER_DIR}/equalize.cpp)
    target_link_libraries(noirvane_equalize_${config}_n${count} PUBLIC framework_${config}_n${count})
  endforeach()
endforeach()
list(APPEND NV_TESTS ${NV_RENDER_DIR}/tests/render_test.cpp)
vm_native_path(nv_portrait ${NV_RENDER_DIR}/tests/data/portrait.ppm)
set_source_files_properties(${NV_RENDER_DIR}/tests/render_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "VM_NV_PORTRAIT=\"${nv_portrait}\"")

# Each stage against an independent numpy transcription of its formulas: a
# driver renders the cases, the script computes and compares.
add_executable(noirvane_formula_driver ${NV_RENDER_DIR}/tests/nv_formula_driver.cpp)
target_link_libraries(noirvane_formula_driver PRIVATE noirvane_core_standalone)
add_test(NAME noirvane_formulas
         COMMAND /usr/bin/python3 ${NV_RENDER_DIR}/tests/check_formulas.py
                 ${CMAKE_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:noirvane_formula_driver>)
set_tests_properties(noirvane_formulas PROPERTIES LABELS "crosscheck;${VM_LANE}" TIMEOUT 300)

# The render's benchmark (scripts/bench noirvane; never a test).
add_executable(noirvane_bench ${CMAKE_CURRENT_LIST_DIR}/bench/nv_bench.cpp)
target_link_libraries(noirvane_bench PRIVATE noirvane_core_standalone)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/bench/nv_bench.cpp PROPERTIES
  COMPILE_DEFINITIONS "VM_NV_PORTRAIT=\"${nv_portrait}\"")

# The render's bytes pinned per setting, depth and thread count.
if(VM_LANE STREQUAL "windows-x64")
  vm_add_gtest(noirvane_render_pins_tests SOURCES ${NV_RENDER_DIR}/tests/render_pins_test.cpp ${VM_FRAMEWORK_RESOURCES}
               LIBS noirvane_core_standalone TIMEOUT 900 SHARDS 2)
  set_source_files_properties(${NV_RENDER_DIR}/tests/render_pins_test.cpp PROPERTIES
    COMPILE_DEFINITIONS "VM_NV_PORTRAIT=\"${nv_portrait}\"")
endif()
