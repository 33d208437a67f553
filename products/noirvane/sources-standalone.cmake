# Noirvane's standalone programs (windows-x64): NoirvaneST.exe and the LR
# edition NoirvaneLR.exe, the product in the standalone shell. The operations
# the shell calls are part of the product's library.
list(APPEND NV_STANDALONE_SOURCES ${NV_DIR}/standalone/noirvane_st.cpp)
list(APPEND NV_LR_SOURCES ${NV_DIR}/standalone/noirvane_lr.cpp)
list(APPEND NV_SOURCES ${NV_DIR}/standalone/noirvane_shell_hooks.cpp)
list(APPEND NV_SOURCES ${NV_DIR}/standalone/logged_settings.cpp)
list(APPEND NV_TESTS ${NV_DIR}/standalone/tests/logged_settings_test.cpp)
