# Text drawing: placement, clipping and the cores portable (tested natively with
# synthetic masks); the glyphs and the exports through GDI, Windows builds only.
set(RG_TEXT_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_TEXT_DIR}/text_draw.cpp)
list(APPEND RG_SOURCES_WIN ${RG_TEXT_DIR}/text_gdi.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_TEXT_DIR}/tests/text_draw_tests.cpp)
# The layout of one or more lines against a Python transcription, through a
# synthetic renderer.
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(text_layout_crosscheck_driver ${RG_TEXT_DIR}/tests/text_layout_driver.cpp)
  target_link_libraries(text_layout_crosscheck_driver PRIVATE rastergem)
  target_include_directories(text_layout_crosscheck_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME text_layout_crosscheck
           COMMAND /usr/bin/python3 ${RG_TEXT_DIR}/tests/text_layout_check.py $<TARGET_FILE:text_layout_crosscheck_driver>)
  set_tests_properties(text_layout_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 300)
endif()
# A program of its own: the grey masks need the test display's "DISPLAY" context.
if(VM_LANE STREQUAL "windows-x64")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
  vm_native_path(VM_TEXT_PICTURE_BMP ${CMAKE_BINARY_DIR}/screenshots/text_targets.bmp)
  vm_native_path(VM_TEXT_SIZES ${CMAKE_BINARY_DIR}/test-results/text_sizes.txt)
  vm_add_gtest(rastergem_text_pe_tests
    SOURCES ${RG_TEXT_DIR}/tests/pe/text_pe_tests.cpp
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR}/tests/pe
    DEFINES "VM_TEXT_PICTURE_BMP=\"${VM_TEXT_PICTURE_BMP}\"" "VM_TEXT_SIZES=\"${VM_TEXT_SIZES}\""
    DISPLAY)
  set_property(TEST rastergem_text_pe_tests APPEND PROPERTY LABELS needs-wine-lane)
  add_test(NAME rastergem_text_size_pil_check
           COMMAND /usr/bin/python3 ${RG_TEXT_DIR}/tests/text_size_check.py ${CMAKE_BINARY_DIR}/test-results/text_sizes.txt)
  set_tests_properties(rastergem_text_size_pil_check PROPERTIES DEPENDS rastergem_text_pe_tests LABELS crosscheck TIMEOUT 60)
  find_program(VM_CONVERT convert)
  if(VM_CONVERT)
    add_test(NAME rastergem_text_screenshot
             COMMAND ${VM_CONVERT} ${CMAKE_BINARY_DIR}/screenshots/text_targets.bmp ${CMAKE_BINARY_DIR}/screenshots/text_targets.png)
    set_tests_properties(rastergem_text_screenshot PROPERTIES DEPENDS rastergem_text_pe_tests LABELS screenshot)
  endif()
endif()
