# Noirvane's tool cursors (eyedropper, split lines, cross): drawn by
# tools/gen_cursors.py into a resource script that also includes the
# framework's resources, so the product compiles that script in place of them.
set(NV_CURSOR_GEN ${CMAKE_CURRENT_BINARY_DIR}/nvcursors)
add_custom_command(
  OUTPUT ${NV_CURSOR_GEN}/nv_cursors.rc
  COMMAND /usr/bin/python3 ${NV_DIR}/tools/gen_cursors.py ${NV_CURSOR_GEN} ${VM_FRAMEWORK_RESOURCES}
  DEPENDS ${NV_DIR}/tools/gen_cursors.py ${CMAKE_SOURCE_DIR}/framework/resources/make_cursors.py
  COMMENT "Noirvane tool cursors"
  VERBATIM)
list(APPEND NV_RESOURCES ${NV_CURSOR_GEN}/nv_cursors.rc)
list(APPEND NV_GENERATED_DEPS ${NV_CURSOR_GEN}/nv_cursors.rc)
