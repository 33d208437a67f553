# File-type detection and the packed-DIB readers.
vm_add_fuzz_target(filetype SOURCES ${CMAKE_CURRENT_LIST_DIR}/filetype_fuzz.cpp LIBS rastergem)
vm_add_fuzz_target(dib SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_fuzz.cpp LIBS rastergem)
# The library itself must carry the coverage and sanitizer instrumentation, or the
# fuzzer is blind inside it and overreads there go unseen.
if(VM_FUZZ AND TARGET rastergem)
  target_compile_options(rastergem PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endif()
# The drawing primitives (polygons, lines, ellipses, masks, flood fill, divide-and-fill)
# with caller-chosen parameters.
vm_add_fuzz_target(draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw_fuzz.cpp LIBS rastergem)
