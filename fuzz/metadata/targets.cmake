# EXIF block parser fuzz target.
vm_add_fuzz_target(exif_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/exif_parse_fuzz.cpp LIBS rastergem)
