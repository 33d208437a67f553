# JPEG reading, writing, markers and lossless transforms over libjpeg.
set(RG_JPEG_DIR ${CMAKE_CURRENT_LIST_DIR}/jpeg)
list(APPEND RG_SOURCES
  ${RG_JPEG_DIR}/jpeg_common.cpp
  ${RG_JPEG_DIR}/jpeg_read.cpp
  ${RG_JPEG_DIR}/jpeg_write.cpp
  ${RG_JPEG_DIR}/jpeg_orient.cpp
  ${RG_JPEG_DIR}/jpeg_markers.cpp
  ${RG_JPEG_DIR}/jpeg_transform.cpp
  ${RG_JPEG_DIR}/exports_jpeg.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_JPEG_DIR}/tests/jpeg_tests.cpp)
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/jpeg_pe_tests.cpp)
list(APPEND RG_LINK_NATIVE jpeg)
list(APPEND RG_LINK_WIN jpeg)
