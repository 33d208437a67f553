# The dialog test programs' runner (DialogOnceRun.h) on both host layers.
# Included at the end of the top directory, once the framework's variants and
# resources exist.
foreach(config plugin standalone)
  vm_add_gtest(dialog_once_run_${config}_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_once_run_test.cpp
               ${VM_FRAMEWORK_RESOURCES} ${VM_PROGRAM_MANIFEST}
               LIBS framework_${config}_n400 DISPLAY TIMEOUT 300)
endforeach()
