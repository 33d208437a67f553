# Tintvane's event handling: appended to the product's sources; hooks.cpp
# joins it to the menus and the preview tools.
set(TV_EVENTS_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND TV_SOURCES
  ${TV_EVENTS_DIR}/handler.cpp
  ${TV_EVENTS_DIR}/keys.cpp
  ${TV_EVENTS_DIR}/modes.cpp
  ${TV_EVENTS_DIR}/coupling.cpp
  ${TV_EVENTS_DIR}/settings.cpp
  ${TV_EVENTS_DIR}/hooks.cpp)
