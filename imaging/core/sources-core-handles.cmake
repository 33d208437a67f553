# The registry of live handles that every handle-taking export checks.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/handles.cpp)
list(APPEND RG_NATIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/handles_tests.cpp)
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/../tests/pe/handles_pe_tests.cpp)
