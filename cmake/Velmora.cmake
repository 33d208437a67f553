# Shared build helpers of every lane.

# GoogleTest from Debian's source package, built by each lane that runs tests.
macro(vm_add_googletest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
    endif()
  endforeach()
endmacro()

# Path of a build-tree file as a program of this lane sees it (Wine maps the
# Unix root to drive Z:).
function(vm_native_path out path)
  if(VM_LANE MATCHES "^windows-")
    set(${out} "Z:${path}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# vm_add_gtest(<name> SOURCES ... [LIBS ...] [DEFINES ...] [INCLUDES ...] [OWN_MAIN] [DISPLAY] [TIMEOUT s]
#              [SHARDS n])
# One GoogleTest program, registered with ctest; its cases are written as
# JUnit XML so that scripts/test can count them across lanes.
# SHARDS: the program runs as n ctest tests <name>_shard1 ... <name>_shardN,
# each a share of its cases, beside each other. With DISPLAY (Windows lanes
# only) each share runs on a display and a Wine prefix of its own
# (scripts/wine-shard). <name>_TESTS names the program's ctest tests, for a
# caller's DEPENDS.
function(vm_add_gtest name)
  cmake_parse_arguments(T "OWN_MAIN;DISPLAY" "TIMEOUT;SHARDS" "SOURCES;LIBS;DEFINES;INCLUDES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  endif()
  if(T_DEFINES)
    target_compile_definitions(${name} PRIVATE ${T_DEFINES})
  endif()
  if(T_INCLUDES)
    target_include_directories(${name} PRIVATE ${T_INCLUDES})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(T_SHARDS AND (NOT T_DISPLAY OR VM_LANE MATCHES "^windows-"))
    set(shards)
    math(EXPR last "${T_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(shard ${name}_shard${number})
      file(WRITE "${VM_TEST_RESULTS}/${shard}.expect" "")
      vm_native_path(xml "${VM_TEST_RESULTS}/${shard}.xml")
      if(T_DISPLAY)
        add_test(NAME ${shard}
                 COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-shard $<TARGET_FILE:${name}> ${index} ${T_SHARDS}
                         ${CMAKE_CURRENT_BINARY_DIR}/${shard})
        set_tests_properties(${shard} PROPERTIES ENVIRONMENT "GTEST_OUTPUT=xml:${xml}")
      else()
        add_test(NAME ${shard} COMMAND ${name})
        set_tests_properties(${shard} PROPERTIES ENVIRONMENT
          "GTEST_OUTPUT=xml:${xml};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}")
      endif()
      set_tests_properties(${shard} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "gtest;${VM_LANE};shard")
      list(APPEND shards ${shard})
    endforeach()
    set(${name}_TESTS ${shards} PARENT_SCOPE)
    return()
  endif()
  set(${name}_TESTS ${name} PARENT_SCOPE)
  if(T_DISPLAY)
    vm_add_display_test(${name} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>
                        NATIVE $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  # A program that dies before writing its XML (Wine may still exit 0) counts as failed.
  file(WRITE "${VM_TEST_RESULTS}/${name}.expect" "")
  vm_native_path(xml "${VM_TEST_RESULTS}/${name}.xml")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "GTEST_OUTPUT=xml:${xml}"
    TIMEOUT ${T_TIMEOUT}
    LABELS "gtest;${VM_LANE}")
  if(T_DISPLAY)
    set_property(TEST ${name} APPEND PROPERTY LABELS display)
  endif()
endfunction()

# vm_add_display_test(<name> COMMAND <command> [ARGS...] [NATIVE <command> [ARGS...]])
# A test that opens windows. On the Windows lanes it runs through scripts/wine-own:
# a display, a copy of a fresh Wine prefix and a wineserver of its own, so it
# needs no turn at the run's display and sees nothing another test left in a
# prefix; Windows programs it starts through scripts/wine-run use that prefix.
# Elsewhere (NATIVE, or COMMAND when NATIVE is not given) it runs on the run's
# one display, whose mouse and focus the tests then share: they take turns.
# The caller sets the other properties; set_tests_properties(... LABELS)
# replaces the "display" label this adds.
function(vm_add_display_test name)
  cmake_parse_arguments(T "" "" "COMMAND;NATIVE" ${ARGN})
  if(VM_LANE MATCHES "^windows-")
    add_test(NAME ${name}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-own ${CMAKE_CURRENT_BINARY_DIR}/own/${name} ${T_COMMAND})
  else()
    if(NOT T_NATIVE)
      set(T_NATIVE ${T_COMMAND})
    endif()
    add_test(NAME ${name} COMMAND ${T_NATIVE})
    set_property(TEST ${name} PROPERTY RESOURCE_LOCK display)
  endif()
  set_property(TEST ${name} APPEND PROPERTY LABELS display)
endfunction()
include(VelmoraProduct)
