# Geometry: the packed-DIB resize.
list(APPEND RG_SOURCES ${CMAKE_CURRENT_LIST_DIR}/resize_dib.cpp)
list(APPEND RG_NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/resize_dib_tests.cpp)
if(VM_LANE STREQUAL "linux" AND NOT VM_FUZZ)
  add_executable(resize_dib_driver ${CMAKE_CURRENT_LIST_DIR}/tests/resize_dib_driver.cpp)
  target_link_libraries(resize_dib_driver PRIVATE rastergem)
  add_test(NAME resize_dib_reference_check
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/resize_dib_check.py $<TARGET_FILE:resize_dib_driver>)
  set_tests_properties(resize_dib_reference_check PROPERTIES LABELS "linux;independent" TIMEOUT 300)
endif()
