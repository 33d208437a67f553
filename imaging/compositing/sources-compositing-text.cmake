# Text drawing: placement, clipping and the cores portable (tested natively with
# synthetic masks); the glyphs and the exports through GDI, Windows builds only.
set(RG_TEXT_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND RG_SOURCES ${RG_TEXT_DIR}/text_draw.cpp)
list(APPEND RG_SOURCES_WIN ${RG_TEXT_DIR}/text_gdi.cpp)
list(APPEND RG_NATIVE_TESTS ${RG_TEXT_DIR}/tests/text_draw_tests.cpp)
