# Noirvane's mode switching, the "On Start Up" settings and the own preset files.
list(APPEND NV_SOURCES ${NV_DIR}/events/modes.cpp)
list(APPEND NV_TESTS ${NV_DIR}/events/tests/modes_test.cpp)
list(APPEND NV_SOURCES ${NV_DIR}/events/reset_events.cpp ${NV_DIR}/dialog/startup_settings.cpp
  ${NV_DIR}/presets/own_presets.cpp)
list(APPEND NV_TESTS ${NV_DIR}/events/tests/startup_settings_test.cpp)
