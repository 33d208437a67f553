# Tintvane's event handling: appended to the product's sources. The two stub
# files stand in for the menus and tools (hooks_stub.cpp) and the presets
# (preset_hooks_stub.cpp) until their own code is linked in.
set(TV_EVENTS_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND TV_SOURCES
  ${TV_EVENTS_DIR}/handler.cpp
  ${TV_EVENTS_DIR}/keys.cpp
  ${TV_EVENTS_DIR}/modes.cpp
  ${TV_EVENTS_DIR}/coupling.cpp
  ${TV_EVENTS_DIR}/settings.cpp
  ${TV_EVENTS_DIR}/hooks.cpp
  ${TV_EVENTS_DIR}/preset_hooks_stub.cpp)
