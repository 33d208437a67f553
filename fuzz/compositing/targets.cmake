# The compositing overlays: two packed DIBs laid on each other, and the blend-mode,
# 1-bit and palette overlays with fuzzed placements, sizes, modes and opacities.
vm_add_fuzz_target(dib_overlay SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_overlay_fuzz.cpp LIBS rastergem)
vm_add_fuzz_target(overlay_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_params_fuzz.cpp LIBS rastergem)
# The image effects' parameter words on small images.
vm_add_fuzz_target(effects_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects_params_fuzz.cpp LIBS rastergem)
# The painterly effect's parameter record and flags on small images.
vm_add_fuzz_target(painterly SOURCES ${CMAKE_CURRENT_LIST_DIR}/painterly_fuzz.cpp LIBS rastergem)
