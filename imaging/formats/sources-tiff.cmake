# TIFF reading and writing, reader and writer objects, tag services and GeoTIFF
# keys over libtiff and libgeotiff.
set(RG_TIFF_DIR ${CMAKE_CURRENT_LIST_DIR}/tiff)
list(APPEND RG_SOURCES
  ${RG_TIFF_DIR}/tiff_common.cpp
  ${RG_TIFF_DIR}/tiff_read.cpp
  ${RG_TIFF_DIR}/tiff_rgba.cpp
  ${RG_TIFF_DIR}/tiff_orient.cpp
  ${RG_TIFF_DIR}/tiff_write.cpp
  ${RG_TIFF_DIR}/tiff_tiles.cpp
  ${RG_TIFF_DIR}/tiff_tags.cpp
  ${RG_TIFF_DIR}/geotiff.cpp
  ${RG_TIFF_DIR}/exports_tiff.cpp)
list(APPEND RG_SOURCES_WIN ${RG_TIFF_DIR}/tiff_variant_win.cpp)
list(APPEND RG_SOURCES_POSIX ${RG_TIFF_DIR}/tiff_variant_posix.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_TIFF_DIR}/tests/tiff_tests.cpp
  ${RG_TIFF_DIR}/tests/tiff_damage_tests.cpp
  ${RG_TIFF_DIR}/tests/tiff_tools_tests.cpp)
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/tiff_pe_tests.cpp)
# libgeotiff is loaded when first used (geotiff.cpp).
list(APPEND RG_LINK_NATIVE tiff ${CMAKE_DL_LIBS})
list(APPEND RG_LINK_WIN tiff oleaut32 ${CMAKE_DL_LIBS})
