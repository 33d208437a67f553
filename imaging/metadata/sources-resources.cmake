# Photoshop image resources, IPTC reader and writer, embedded ICC profiles, the PSD output block.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/psd_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports_psd_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iptc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports_iptc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icc_profile.cpp)
list(APPEND RG_NATIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/resources_tests.cpp)
