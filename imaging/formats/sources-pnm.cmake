# PBM, PGM and PPM over libnetpbm.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pnm/pnm.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/pnm/tests/pnm_tests.cpp)
list(APPEND RG_LINK_NATIVE netpbm)
list(APPEND RG_LINK_WIN netpbm)
