# PAX images and the ciphers the PAX and TLA containers share: the library's own code over zlib.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pax/ciphers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pax/pickaxe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pax/pax.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/pax/tests/pax_tests.cpp)
list(APPEND RG_LINK_NATIVE z)
list(APPEND RG_LINK_WIN z)
