# Windows bitmaps, palettes and device-context drawing: through GDI, Windows builds only.
set(RG_CORE_GDI_DIR ${CMAKE_CURRENT_LIST_DIR}/gdi)
list(APPEND RG_SOURCES_WIN
  ${RG_CORE_GDI_DIR}/hbitmap.cpp
  ${RG_CORE_GDI_DIR}/dc_draw.cpp
  ${RG_CORE_GDI_DIR}/exports_gdi.cpp)
# A program of its own: it opens a window, so it takes its turn on the run's display.
if(VM_LANE STREQUAL "windows-x64")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
  vm_native_path(VM_DRAW_SCREENSHOT_BMP ${CMAKE_BINARY_DIR}/screenshots/draw_rgb.bmp)
  vm_add_gtest(rastergem_draw_pe_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/draw_pe_tests.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/resources/draw_pe_tests.rc
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/framework/tests
    DEFINES "VM_DRAW_SCREENSHOT_BMP=\"${VM_DRAW_SCREENSHOT_BMP}\""
    DISPLAY)
  set_property(TEST rastergem_draw_pe_tests APPEND PROPERTY LABELS needs-wine-lane)
  find_program(VM_CONVERT convert)
  if(VM_CONVERT)
    # The window painted with _rg6_DrawRGB, for a person to look at.
    add_test(NAME rastergem_draw_screenshot
             COMMAND ${VM_CONVERT} ${CMAKE_BINARY_DIR}/screenshots/draw_rgb.bmp ${CMAKE_BINARY_DIR}/screenshots/draw_rgb.png)
    set_tests_properties(rastergem_draw_screenshot PROPERTIES DEPENDS rastergem_draw_pe_tests LABELS screenshot)
  endif()
endif()
if(VM_LANE STREQUAL "windows-x64")
  # A program of its own: the library it frees stays loaded while pool threads live.
  vm_add_gtest(rastergem_pool_unload_pe_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe/pool_unload_pe_tests.cpp
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set_property(TEST rastergem_pool_unload_pe_tests APPEND PROPERTY LABELS needs-wine-lane)
endif()
