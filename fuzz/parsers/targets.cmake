# The framework's and the products' readers of outside data: settings and
# dialog files, preset files, language files, script parameters and the photo
# tags of a TIFF's first directory.
vm_add_fuzz_target(settings_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_files_fuzz.cpp LIBS framework_parse)
vm_add_fuzz_target(language_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_files_fuzz.cpp LIBS framework_parse)
vm_add_fuzz_target(script_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_params_fuzz.cpp LIBS framework_parse)
vm_add_fuzz_target(preset_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/preset_files_fuzz.cpp LIBS noirvane_parse)
vm_add_fuzz_target(keenforge_presets SOURCES ${CMAKE_CURRENT_LIST_DIR}/keenforge_presets_fuzz.cpp LIBS keenforge_parse)
vm_add_fuzz_target(tintvane_presets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tintvane_presets_fuzz.cpp LIBS tintvane_parse)
vm_add_fuzz_target(hushgrain_presets SOURCES ${CMAKE_CURRENT_LIST_DIR}/hushgrain_presets_fuzz.cpp LIBS hushgrain_parse)
vm_add_fuzz_target(hushgrain_exif SOURCES ${CMAKE_CURRENT_LIST_DIR}/hushgrain_exif_fuzz.cpp LIBS hushgrain_parse)
vm_add_fuzz_target(huelave_presets SOURCES ${CMAKE_CURRENT_LIST_DIR}/huelave_presets_fuzz.cpp LIBS huelave_parse)
vm_add_fuzz_target(tonarch_presets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tonarch_presets_fuzz.cpp LIBS tonarch_parse)
vm_add_fuzz_target(lumacraft_presets SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumacraft_presets_fuzz.cpp LIBS lumacraft_parse)
vm_add_fuzz_target(tiff_photo_tags SOURCES ${CMAKE_CURRENT_LIST_DIR}/tiff_photo_tags_fuzz.cpp LIBS framework_parse)
