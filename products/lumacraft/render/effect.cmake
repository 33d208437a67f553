# Lumacraft's effect worker on the 256-control framework variants:
# lumacraft_effect_<configuration>, which lumacraft_core_<configuration> links,
# and its in-process test on a synthetic image.
set(LC_EFFECT_DIR ${CMAKE_CURRENT_LIST_DIR})
add_subdirectory(${LC_EFFECT_DIR}/../engine ${CMAKE_CURRENT_BINARY_DIR}/lumacraft_engine)

foreach(config plugin standalone)
  add_library(lumacraft_effect_${config} STATIC
              ${LC_EFFECT_DIR}/effect_worker.cpp ${LC_EFFECT_DIR}/effect_masks.cpp
              ${LC_EFFECT_DIR}/effect_compose.cpp ${LC_EFFECT_DIR}/effect_blur.cpp)
  target_link_libraries(lumacraft_effect_${config} PUBLIC lumacraft_engine framework_${config}_n256)
  target_include_directories(lumacraft_effect_${config} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(lumacraft_effect_${config} PRIVATE -ffp-contract=off)
endforeach()

# Each mode on a synthetic image, the thread counts, abort, 8 against 16 bits.
vm_add_gtest(lumacraft_effect_tests TIMEOUT 600
             SOURCES ${LC_EFFECT_DIR}/tests/effect_test.cpp ${VM_FRAMEWORK_RESOURCES} ${VM_PROGRAM_MANIFEST}
             LIBS lumacraft_effect_standalone)

