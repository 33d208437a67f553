# EXIF tag model, reader, parser, writer and exports; the JPEG metadata lists,
# settings and lossless-transform exports; the output ICC profile.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/exif_tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif_parse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports_exif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports_jpeg_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icc_output.cpp)
list(APPEND RG_NATIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/exif_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg_lists_tests.cpp)
