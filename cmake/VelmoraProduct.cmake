# Deliverables of a product, built the same way for every product.

set(VM_PLUGIN_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../host/plugin/resources)
set(VM_PLUGIN_TABLE ${VM_PLUGIN_RESOURCE_DIR}/products.csv)

# vm_add_plugin(<Product> CORE <library> [VERSION <digit>] [RESOURCES <rc>...]
#               [TABLE <csv>] [NO_FRAMEWORK_RESOURCES] [TARGET <var>])
#
# Builds the product's plug-in of this lane: <Product><digit>_64bit.8bf in
# windows-x64, <Product><digit>_x86.8bf in windows-x86 (e.g. Noirvane2_64bit.8bf).
#   CORE       the product's library for the plug-in configuration (it links a
#              framework_plugin_n400 or _n256 variant); it must define
#              `const ProductEntryPoints* PluginProductEntryPoints()`
#              (host/plugin/PluginServices.h), which the module registers on load.
#   VERSION    the version digit of the deliverable's name, as the product
#              table's `module` column has it (checked at build time).
#   RESOURCES  the product's own resource scripts (texts, bitmaps, ...).
#   TABLE      the product table (default host/plugin/resources/products.csv);
#              its row for <Product> gives the PiPL, aete and about text.
#   NO_FRAMEWORK_RESOURCES  the product's script includes the framework's
#              resource script itself (it has icons of its own).
#   TARGET     a variable that receives the CMake target's name.
function(vm_add_plugin product)
  cmake_parse_arguments(P "NO_FRAMEWORK_RESOURCES" "CORE;VERSION;TABLE;TARGET" "RESOURCES" ${ARGN})
  if(NOT VM_LANE MATCHES "^windows-")
    return()
  endif()
  if(NOT P_CORE)
    message(FATAL_ERROR "vm_add_plugin(${product}): CORE <library> is required")
  endif()
  if(NOT P_TABLE)
    set(P_TABLE ${VM_PLUGIN_TABLE})
  endif()
  set(module ${product}${P_VERSION})
  if(VM_LANE STREQUAL "windows-x64")
    set(arch x64)
    set(suffix 64bit)
  else()
    set(arch x86)
    set(suffix x86)
  endif()
  set(target ${module}_plugin)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${module}_resources)
  set(generator ${VM_PLUGIN_RESOURCE_DIR}/make_plugin_resources.py)
  add_custom_command(
    OUTPUT ${out}/plugin_resources.rc ${out}/pipl.bin ${out}/aete.bin
    COMMAND /usr/bin/python3 ${generator} ${P_TABLE} ${product} ${arch} ${VM_PLUGIN_RESOURCE_DIR}/strings.csv ${out}
            --module ${module}
    DEPENDS ${generator} ${P_TABLE} ${VM_PLUGIN_RESOURCE_DIR}/strings.csv
    COMMENT "Plug-in resources of ${module} (${arch})")
  set_source_files_properties(${out}/plugin_resources.rc PROPERTIES OBJECT_DEPENDS "${out}/pipl.bin;${out}/aete.bin")

  get_property(entry GLOBAL PROPERTY VM_HOST_PLUGIN_ENTRY)
  set(sources ${entry} ${out}/plugin_resources.rc ${VM_PLUGIN_RESOURCE_DIR}/plugin.def ${P_RESOURCES})
  if(NOT P_NO_FRAMEWORK_RESOURCES)
    list(APPEND sources ${VM_FRAMEWORK_RESOURCES})
  endif()
  add_library(${target} MODULE ${sources})
  target_link_libraries(${target} PRIVATE ${P_CORE})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${module}_${suffix} SUFFIX ".8bf"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(P_TARGET)
    set(${P_TARGET} ${target} PARENT_SCOPE)
  endif()
endfunction()
