# TIFF tag settings and queries.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/exports_tiff_settings.cpp)
