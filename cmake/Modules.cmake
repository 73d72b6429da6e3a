# One static library per module, its sources found under the folders it names,
# its tests under tests/<same folder>, one GoogleTest executable per module.
#
#   tz_module(NAME <target> LAYER <layer>
#             [SOURCES_IN <dir>...]      folders searched for *.c/*.cpp (default: this folder)
#             [EXCLUDE <regex>...]       sources to leave out
#             [INCLUDE <dir>...]         public include roots, relative to the top of the tree
#             [DEPS <target>...]         modules and imported libraries it links
#             [TEST_DEPS <target>...]    extra libraries for its tests only
#             [WHOLE_ARCHIVE])           static initialisers fill registries: link whole
#
# Layers, lowest first. A module may link only modules of the layers listed for
# its own layer; tz_check_layers() fails the configure step otherwise.
set(TZ_LAYER_ALLOWS_platform "platform;deps")
set(TZ_LAYER_ALLOWS_deps     "deps")
set(TZ_LAYER_ALLOWS_api      "api")
set(TZ_LAYER_ALLOWS_port     "port;api;platform;deps")
set(TZ_LAYER_ALLOWS_engine   "engine;api")
set(TZ_LAYER_ALLOWS_racing   "racing;engine;api")
set(TZ_LAYER_ALLOWS_game     "game;racing;engine;api")
set(TZ_LAYER_ALLOWS_program  "program;game;racing;engine;api;port;platform;deps")

set_property(GLOBAL PROPERTY TZ_MODULES "")

function(tz_sources out)
  set(files "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(tz_module)
  cmake_parse_arguments(M "WHOLE_ARCHIVE;HEADER_ONLY" "NAME;LAYER" "SOURCES_IN;EXCLUDE;INCLUDE;DEPS;TEST_DEPS" ${ARGN})
  if(NOT DEFINED TZ_LAYER_ALLOWS_${M_LAYER})
    message(FATAL_ERROR "module ${M_NAME}: unknown layer '${M_LAYER}'")
  endif()
  file(RELATIVE_PATH here "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT M_SOURCES_IN)
    set(M_SOURCES_IN "${here}")
  endif()

  set(includes "")
  foreach(inc IN LISTS M_INCLUDE)
    list(APPEND includes "${CMAKE_SOURCE_DIR}/${inc}")
  endforeach()

  tz_sources(sources ${M_SOURCES_IN})
  foreach(rx IN LISTS M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${rx}")
  endforeach()
  # Tests live under tests/, never inside a module folder.
  list(FILTER sources EXCLUDE REGEX "${CMAKE_SOURCE_DIR}/tests/")

  if(M_HEADER_ONLY OR NOT sources)
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${includes})
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS})
  else()
    add_library(${M_NAME} STATIC ${sources})
    target_include_directories(${M_NAME} PUBLIC ${includes})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
    if(TZ_UNITY)
      set_target_properties(${M_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
  endif()
  set_target_properties(${M_NAME} PROPERTIES TZ_LAYER "${M_LAYER}" TZ_DEPS "${M_DEPS}")
  if(M_WHOLE_ARCHIVE)
    set_target_properties(${M_NAME} PROPERTIES TZ_WHOLE_ARCHIVE ON)
  endif()
  set_property(GLOBAL APPEND PROPERTY TZ_MODULES ${M_NAME})

  # Declarations alone have no tests of their own.
  if(TZ_TESTS AND NOT M_HEADER_ONLY)
    set(test_dirs "")
    foreach(dir IN LISTS M_SOURCES_IN)
      list(APPEND test_dirs "tests/${dir}")
    endforeach()
    tz_sources(tests ${test_dirs})
    # Sources of test fixtures (Windows programs, fuzz inputs) are data here.
    list(FILTER tests EXCLUDE REGEX "/fixtures/")
    if(tests)
      set(exe "${M_NAME}_tests")
      string(REPLACE "/" "_" exe "${exe}")
      add_executable(${exe} ${tests})
      target_link_libraries(${exe} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,${M_NAME}>
                            ${M_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      # Modules that link each other (OskelLib <-> Tovrash) bring the tested
      # module back without the feature; keep it whole throughout.
      set_property(TARGET ${exe} PROPERTY LINK_LIBRARY_OVERRIDE_${M_NAME} WHOLE_ARCHIVE)
      target_include_directories(${exe} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
      target_compile_definitions(${exe} PRIVATE
        TZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TZ_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
        TZ_BUILD_DIR="${CMAKE_BINARY_DIR}")
      target_precompile_headers(${exe} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           PROPERTIES LABELS "${M_LAYER}")
    endif()
  endif()
endfunction()

# Links a module into an executable; registry-filling modules go whole.
function(tz_link_modules target)
  foreach(mod IN LISTS ARGN)
    get_target_property(whole ${mod} TZ_WHOLE_ARCHIVE)
    if(whole)
      target_link_libraries(${target} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,${mod}>)
    else()
      target_link_libraries(${target} PRIVATE ${mod})
    endif()
  endforeach()
endfunction()

function(tz_check_layers)
  get_property(mods GLOBAL PROPERTY TZ_MODULES)
  set(errors "")
  foreach(mod IN LISTS mods)
    get_target_property(layer ${mod} TZ_LAYER)
    get_target_property(deps ${mod} TZ_DEPS)
    foreach(dep IN LISTS deps)
      if(NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(dep_layer ${dep} TZ_LAYER)
      if(NOT dep_layer)
        continue() # an imported Debian library
      endif()
      if(NOT dep_layer IN_LIST TZ_LAYER_ALLOWS_${layer})
        string(APPEND errors "\n  ${mod} (${layer}) -> ${dep} (${dep_layer})")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "link edges that point the wrong way:${errors}")
  endif()
endfunction()
