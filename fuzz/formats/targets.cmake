# JPEG reader and marker reader/copy/transform fuzz targets.
vm_add_fuzz_target(jpeg_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpeg_read_fuzz.cpp LIBS rastergem)
vm_add_fuzz_target(jpeg_markers SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpeg_markers_fuzz.cpp LIBS rastergem)
# PNG reader (pixels, palette, texts, profile, rows).
vm_add_fuzz_target(png_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_fuzz.cpp LIBS rastergem)
# GIF, TGA, PCX, WBMP, PNM and the generic reader: the first byte picks the reader.
vm_add_fuzz_target(formats2 SOURCES ${CMAKE_CURRENT_LIST_DIR}/formats2_fuzz.cpp LIBS rastergem)
# TIFF readers, reader objects and the TIFF EXIF walk.
vm_add_fuzz_target(tiff_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/tiff_read_fuzz.cpp LIBS rastergem)
# PAX, TLA, CALS and the generic reader over them: the first byte picks the reader.
vm_add_fuzz_target(formats3 SOURCES ${CMAKE_CURRENT_LIST_DIR}/formats3_fuzz.cpp LIBS rastergem)
