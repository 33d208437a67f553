# The standalone program's spine: run and settings, the imaging-library binding,
# image reading and writing, the load/render/save steps, Save As and the batch.
set(VM_SHELL_DIR ${CMAKE_CURRENT_LIST_DIR})
set_property(GLOBAL APPEND PROPERTY VM_HOST_STANDALONE_SOURCES
  ${VM_SHELL_DIR}/shell_run.cpp
  ${VM_SHELL_DIR}/shell_library.cpp
  ${VM_SHELL_DIR}/shell_read.cpp
  ${VM_SHELL_DIR}/shell_write.cpp
  ${VM_SHELL_DIR}/shell_exif_place.cpp
  ${VM_SHELL_DIR}/shell_steps.cpp
  ${VM_SHELL_DIR}/shell_batch.cpp)
# Dialogs 104 and 129, compiled into every standalone program.
set_property(GLOBAL PROPERTY VM_HOST_STANDALONE_RESOURCES ${VM_SHELL_DIR}/resources/shell.rc)
if(VM_LANE STREQUAL "windows-x64")
  add_subdirectory(${VM_SHELL_DIR}/tests ${CMAKE_BINARY_DIR}/host/standalone/tests)
endif()
if(VM_LANE STREQUAL "windows-x64")
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/standalone_driver ${CMAKE_BINARY_DIR}/tools/standalone_driver)
endif()
