# PSD reading and writing (the library's own code).
set(RG_PSD_DIR ${CMAKE_CURRENT_LIST_DIR}/psd)
list(APPEND RG_SOURCES
  ${RG_PSD_DIR}/psd_read.cpp
  ${RG_PSD_DIR}/psd_write.cpp
  ${RG_PSD_DIR}/exports_psd.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_PSD_DIR}/tests/psd_tests.cpp)
