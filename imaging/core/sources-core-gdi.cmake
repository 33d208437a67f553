# Windows bitmaps, palettes and device-context drawing: through GDI, Windows builds only.
set(RG_CORE_GDI_DIR ${CMAKE_CURRENT_LIST_DIR}/gdi)
list(APPEND RG_SOURCES_WIN
  ${RG_CORE_GDI_DIR}/hbitmap.cpp
  ${RG_CORE_GDI_DIR}/dc_draw.cpp
  ${RG_CORE_GDI_DIR}/exports_gdi.cpp)
list(APPEND RG_PE_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/draw_pe_tests.cpp)
