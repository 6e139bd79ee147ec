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

# atelion_test(NAME SOURCES... [DEPS targets...] [LABELS labels...])
# A GoogleTest program registered with CTest, one CTest test per TEST.
function(atelion_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE atelion_base ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ATELION_TEST_COMPILE_OPTIONS})
  target_compile_definitions(${name} PRIVATE ATELION_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             ATELION_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A ThreadSanitizer build runs only the programs whose tests cross threads; the others are
  # left out of its default target.
  if(ATELION_TSAN AND NOT name IN_LIST ATELION_TSAN_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# atelion_program(NAME SOURCES... [DEPS targets...])
function(atelion_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE atelion_base ${ARG_DEPS})
endfunction()
