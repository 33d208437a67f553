# Noirvane's standalone program NoirvaneST.exe (windows-x64): the product in the
# standalone shell.
list(APPEND NV_STANDALONE_SOURCES ${NV_DIR}/standalone/noirvane_st.cpp)
