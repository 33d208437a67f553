# Photoshop image resources, IPTC reader and writer, embedded ICC profiles, the PSD output block.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/psd_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports_psd_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iptc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports_iptc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icc_profile.cpp)
list(APPEND RG_NATIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/resources_tests.cpp)
# Files other programs wrote, read through Rastergem60 loaded by name.
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/metadata_fixtures_pe_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/resources/metadata/metadata_fixtures.rc)
