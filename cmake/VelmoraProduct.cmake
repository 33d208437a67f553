# Deliverables of a product, built the same way for every product.

set(VM_PLUGIN_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../host/plugin/resources)
include(${CMAKE_CURRENT_LIST_DIR}/../host/standalone/resources/profiles.cmake)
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
# The generated resource script of a product's plug-in (PiPL, aete, strings)
# for this lane's processor: ${out_var} names the .rc.
function(vm_plugin_resource_script product module table out_var)
  if(VM_LANE STREQUAL "windows-x64")
    set(arch x64)
  else()
    set(arch x86)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${module}_resources)
  set(generator ${VM_PLUGIN_RESOURCE_DIR}/make_plugin_resources.py)
  add_custom_command(
    OUTPUT ${out}/plugin_resources.rc ${out}/pipl.bin ${out}/aete.bin
    COMMAND /usr/bin/python3 ${generator} ${table} ${product} ${arch} ${VM_PLUGIN_RESOURCE_DIR}/strings.csv ${out}
            --module ${module}
    DEPENDS ${generator} ${table} ${VM_PLUGIN_RESOURCE_DIR}/strings.csv
    COMMENT "Plug-in resources of ${module} (${arch})")
  set_source_files_properties(${out}/plugin_resources.rc PROPERTIES OBJECT_DEPENDS "${out}/pipl.bin;${out}/aete.bin")
  set(${out_var} ${out}/plugin_resources.rc PARENT_SCOPE)
endfunction()

function(vm_plugin_suffix out_var)
  if(VM_LANE STREQUAL "windows-x64")
    set(${out_var} 64bit PARENT_SCOPE)
  else()
    set(${out_var} x86 PARENT_SCOPE)
  endif()
endfunction()

# vm_add_plugin_resources(<Product> [VERSION <digit>]): a module holding only a
# product's plug-in resources, <Module>_<suffix>_resources.dll, so that the
# resources of every product can be checked before its plug-in exists.
function(vm_add_plugin_resources product)
  cmake_parse_arguments(P "" "VERSION" "" ${ARGN})
  if(NOT VM_LANE MATCHES "^windows-")
    return()
  endif()
  set(module ${product}${P_VERSION})
  vm_plugin_suffix(suffix)
  vm_plugin_resource_script(${product} ${module} ${VM_PLUGIN_TABLE} rc)
  add_library(${module}_resources MODULE ${rc} ${VM_PLUGIN_RESOURCE_DIR}/resource_module.c)
  set_target_properties(${module}_resources PROPERTIES PREFIX "" OUTPUT_NAME ${module}_${suffix}_resources
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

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
  vm_plugin_suffix(suffix)
  set(target ${module}_plugin)
  vm_plugin_resource_script(${product} ${module} ${P_TABLE} rc)
  get_property(entry GLOBAL PROPERTY VM_HOST_PLUGIN_ENTRY)
  set(sources ${entry} ${rc} ${VM_PLUGIN_RESOURCE_DIR}/plugin.def ${P_RESOURCES} ${VM_PLUGIN_MANIFEST})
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

# vm_add_standalone(<Program> CORE <library> SOURCES <main.cpp>... [RESOURCES <rc>...]
#                   [NO_FRAMEWORK_RESOURCES] [TARGET <var>])
#
# Builds the 64-bit standalone program <Program>.exe (windows-x64 only) from the
# product's library for the standalone configuration and the program's own
# sources, whose WinMain hands the product's entry points and binding table to
# ShellMain (host/standalone/ShellCore.h). The shell's dialogs and the three
# built-in RGB profiles are compiled in.
function(vm_add_standalone program)
  cmake_parse_arguments(P "NO_FRAMEWORK_RESOURCES" "CORE;TARGET" "SOURCES;RESOURCES" ${ARGN})
  if(NOT VM_LANE STREQUAL "windows-x64")
    return()
  endif()
  get_property(shell_rc GLOBAL PROPERTY VM_HOST_STANDALONE_RESOURCES)
  # The About box's text (string 1) from the product table's row: NoirvaneST and
  # NoirvaneLR are Noirvane's programs.
  string(REGEX REPLACE "(ST|LR)$" "" product ${program})
  set(about_rc ${CMAKE_CURRENT_BINARY_DIR}/${program}_about.rc)
  set(generator ${VM_PLUGIN_RESOURCE_DIR}/make_plugin_resources.py)
  add_custom_command(
    OUTPUT ${about_rc}
    COMMAND /usr/bin/python3 ${generator} ${VM_PLUGIN_TABLE} ${product} --standalone-about ${about_rc}
    DEPENDS ${generator} ${VM_PLUGIN_TABLE}
    COMMENT "About text of ${program}")
  set(sources ${P_SOURCES} ${shell_rc} ${P_RESOURCES} ${about_rc} ${VM_PROGRAM_MANIFEST})
  if(NOT P_NO_FRAMEWORK_RESOURCES)
    list(APPEND sources ${VM_FRAMEWORK_RESOURCES})
  endif()
  add_executable(${program} WIN32 ${sources})
  target_link_libraries(${program} PRIVATE ${P_CORE})
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  vm_add_standalone_profiles(${program})
  if(P_TARGET)
    set(${P_TARGET} ${program} PARENT_SCOPE)
  endif()
endfunction()
