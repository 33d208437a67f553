# DIB on DIB overlay.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_overlay.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_test(NAME dib_overlay_crosscheck
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/dib_overlay_check.py $<TARGET_FILE:compositing_crosscheck_driver>)
  set_tests_properties(dib_overlay_crosscheck PROPERTIES LABELS "crosscheck;linux" TIMEOUT 300)
endif()
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/dib_overlay_tests.cpp)
