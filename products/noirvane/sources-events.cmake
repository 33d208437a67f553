# Noirvane's event rules: control dependencies, shortcuts and preview tools.
list(APPEND NV_SOURCES ${NV_DIR}/events/dependencies.cpp ${NV_DIR}/events/handler.cpp
  ${NV_DIR}/events/shortcuts.cpp ${NV_DIR}/events/side_panel.cpp)
list(APPEND NV_TESTS ${NV_DIR}/events/tests/events_test.cpp)
