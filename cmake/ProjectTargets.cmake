include(GoogleTest)

# Adds every module below AREA: the area itself when it has a CMakeLists.txt,
# otherwise each of its sub-folders that has one.
function(atelion_add_modules area)
  set(dir ${CMAKE_SOURCE_DIR}/${area})
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# atelion_library(NAME SOURCES... [DEPS targets...])
function(atelion_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC atelion_base ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# The headers nearly every test file parses (GoogleTest's, GoogleMock's and the standard
# library's), compiled once into a precompiled header that every test program reuses: parsing
# them was most of a test object's compile time. Only system headers go in, so an edit of the
# project never rebuilds it. Called once, before the modules are added.
function(atelion_add_test_pch)
  # The object library needs a source of its own; the header is all it carries.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/atelion_test_pch.cpp CONTENT "")
  add_library(atelion_test_pch OBJECT ${CMAKE_BINARY_DIR}/atelion_test_pch.cpp)
  target_link_libraries(atelion_test_pch PRIVATE atelion_base GTest::gtest GTest::gmock)
  target_compile_options(atelion_test_pch PRIVATE ${ATELION_TEST_COMPILE_OPTIONS})
  target_compile_definitions(atelion_test_pch PRIVATE ATELION_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                      ATELION_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_precompile_headers(atelion_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <chrono> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <future> <map> <memory> <optional> <set> <sstream> <string> <thread> <vector>)
  # What a test's failed check tells the code under test (testkit/test_failure_probe.cpp).
  add_library(atelion_test_probe OBJECT ${CMAKE_SOURCE_DIR}/testkit/test_failure_probe.cpp)
  target_link_libraries(atelion_test_probe PRIVATE atelion_base GTest::gtest)
  target_compile_options(atelion_test_probe PRIVATE ${ATELION_TEST_COMPILE_OPTIONS})
endfunction()

# What a ThreadSanitizer build makes: its test programs (scripts/test --tsan builds this target).
if(ATELION_TSAN)
  add_custom_target(atelion_tsan_tests)
endif()

# atelion_test(NAME SOURCES... [DEPS targets...] [LABELS labels...])
# A GoogleTest program registered with CTest, one CTest test per TEST, each with the LABELS.
# A program whose tests cross threads is labelled tsan (and tsan-client when it is the
# client's): the ThreadSanitizer build takes the programs of its label.
function(atelion_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:atelion_test_probe>)
  target_link_libraries(${name} PRIVATE atelion_base ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ATELION_TEST_COMPILE_OPTIONS})
  # Test files declare their fixtures and helpers at namespace scope, under the same names.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_precompile_headers(${name} REUSE_FROM atelion_test_pch)
  target_compile_definitions(${name} PRIVATE ATELION_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             ATELION_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A ThreadSanitizer build runs only the programs of its label, a build with
  # ATELION_ONLY_TESTS only those it names; the others are left out of its default target.
  if(ATELION_ONLY_TESTS AND NOT name IN_LIST ATELION_ONLY_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  if(ATELION_TSAN)
    if(NOT ATELION_TSAN_LABEL IN_LIST ARG_LABELS)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    add_dependencies(atelion_tsan_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# atelion_program(NAME SOURCES... [DEPS targets...])
function(atelion_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE atelion_base ${ARG_DEPS})
endfunction()

# atelion_com_server(NAME SOURCES... [DEPS static libraries of its own code]): an
# in-process server, a shared object that takes the platform from its host.
function(atelion_com_server name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE atelion_base ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES PREFIX "")
endfunction()

# The libFuzzer targets: a separate clang build configured with ATELION_FUZZ=ON (scripts/fuzz
# makes it in build/fuzz and runs every target for its share of the time).
option(ATELION_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(ATELION_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ATELION_FUZZ needs clang")
endif()

# atelion_fuzzer(NAME SOURCES... DEPS targets... COVERED libraries... CORPUS folder
#                [MAX_LEN bytes] [RUNS count])
# A libFuzzer program, built only when ATELION_FUZZ is on. The COVERED libraries (the reader
# and what it fills) give coverage feedback, not only the entry. CORPUS, relative to the
# calling folder, holds the seeds and every input that once found a fault; the target is
# listed with it in <build>/fuzz_targets.txt for scripts/fuzz. RUNS is how many inputs CI's
# fixed run (`scripts/fuzz --fixed`) tries after the corpus, sized to about ten seconds of
# a core of CI's machine.
function(atelion_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;MAX_LEN;RUNS" "SOURCES;DEPS;COVERED" ${ARGN})
  if(NOT ATELION_FUZZ)
    return()
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  # Libraries may be defined after the target: their option is set at the end.
  set_property(GLOBAL APPEND PROPERTY ATELION_FUZZ_COVERED ${ARG_COVERED})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE atelion_base ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ATELION_FUZZ_TARGETS
               "${name} $<TARGET_FILE:${name}> ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS} ${ARG_MAX_LEN} ${ARG_RUNS}")
endfunction()

# Gives the covered libraries their coverage option and writes the list of fuzz targets, one
# a line: name, program, corpus folder, longest input, fixed runs. Called once every module
# is added.
function(atelion_write_fuzz_targets)
  if(NOT ATELION_FUZZ)
    return()
  endif()
  get_property(covered GLOBAL PROPERTY ATELION_FUZZ_COVERED)
  list(REMOVE_DUPLICATES covered)
  foreach(library ${covered})
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
  get_property(targets GLOBAL PROPERTY ATELION_FUZZ_TARGETS)
  list(JOIN targets "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets.txt CONTENT "${lines}\n")
endfunction()
