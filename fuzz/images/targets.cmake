# BMP and PSD reader fuzz targets.
vm_add_fuzz_target(bmp_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/bmp_fuzz.cpp LIBS rastergem)
vm_add_fuzz_target(psd_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/psd_fuzz.cpp LIBS rastergem)
