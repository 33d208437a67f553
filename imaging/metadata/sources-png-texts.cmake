# PNG text lists and PNG options of the calling thread.
list(APPEND RG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/exports_png_texts.cpp)
