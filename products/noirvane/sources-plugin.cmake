# Noirvane's plug-in module: the entry-point table the module registers.
list(APPEND NV_SOURCES ${NV_DIR}/plugin/plugin_entry_points.cpp)
