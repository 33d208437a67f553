# IPTC, image-resource block and embedded-profile fuzz targets.
vm_add_fuzz_target(iptc_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/iptc_fuzz.cpp LIBS rastergem)
vm_add_fuzz_target(psd_resources SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_fuzz.cpp LIBS rastergem)
vm_add_fuzz_target(icc_profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/icc_fuzz.cpp LIBS rastergem)
