# vm_add_standalone_profiles(<target>): compiles the three built-in profiles
# ("SRGB.ICM", "ADOBERGB.ICC", "PROPHOTORGB.ICM", resource type PROFILE) into
# <target>. They are made at build time in the target's build folder.
include_guard(GLOBAL)
set(VM_PROFILES_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
function(vm_add_standalone_profiles target)
  set(VM_PROFILE_DIR ${CMAKE_CURRENT_BINARY_DIR}/${target}_profiles)
  set(names SRGB.ICM ADOBERGB.ICC PROPHOTORGB.ICM)
  list(TRANSFORM names PREPEND ${VM_PROFILE_DIR}/ OUTPUT_VARIABLE files)
  add_custom_command(OUTPUT ${files}
    COMMAND /usr/bin/python3 ${VM_PROFILES_SOURCE_DIR}/make_profiles.py ${VM_PROFILE_DIR}
    DEPENDS ${VM_PROFILES_SOURCE_DIR}/make_profiles.py
    COMMENT "Built-in RGB profiles of ${target}")
  add_custom_target(${target}_profiles DEPENDS ${files})
  set(rc ${VM_PROFILE_DIR}/profiles.rc)
  configure_file(${VM_PROFILES_SOURCE_DIR}/profiles.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} ${target}_profiles)
endfunction()
