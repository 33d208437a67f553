# The export frame, per-thread state, lifecycle and the platform layer.
set(RG_CORE_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES
  ${RG_CORE_DIR}/load.cpp
  ${RG_CORE_DIR}/thread_state.cpp
  ${RG_CORE_DIR}/simd.cpp
  ${RG_CORE_DIR}/exports_frame.cpp
  ${RG_CORE_DIR}/exports_library.cpp)
list(APPEND RG_SOURCES_WIN
  ${RG_CORE_DIR}/platform_win.cpp
  ${RG_CORE_DIR}/dllmain_win.cpp)
list(APPEND RG_SOURCES_POSIX
  ${RG_CORE_DIR}/platform_posix.cpp)
list(APPEND RG_NATIVE_TESTS
  ${RG_CORE_DIR}/tests/frame_tests.cpp
  ${RG_CORE_DIR}/tests/library_tests.cpp
  ${RG_CORE_DIR}/tests/platform_tests.cpp)
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/frame_pe_tests.cpp)
