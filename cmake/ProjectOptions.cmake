# Compiler settings shared by every target of the project.
option(ATELION_WERROR "Treat warnings as errors" OFF)
option(ATELION_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ATELION_TSAN "Build with ThreadSanitizer (only the test programs labelled ATELION_TSAN_LABEL run)" OFF)
# The test programs whose tests cross threads carry the label tsan, the client's of them also
# tsan-client (atelion_test's LABELS).
set(ATELION_TSAN_LABEL "tsan" CACHE STRING "The label of the test programs a ThreadSanitizer build registers with CTest")
# A build that makes some programs and one test (the demo's: road_test) registers only the test
# programs named here with CTest, so that its ctest lists what it built; empty: every one.
set(ATELION_ONLY_TESTS "" CACHE STRING "The only test programs this build registers with CTest")
if(ATELION_ONLY_TESTS)
  set(ATELION_ALL_TESTS OFF)
else()
  set(ATELION_ALL_TESTS ON)
endif()
if(ATELION_SANITIZE AND ATELION_TSAN)
  message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
endif()
# The thread checks (platform/thread_check.h) abort on a call from the wrong thread. They are on in
# the checking builds; the plain build leaves them out.
if(ATELION_SANITIZE OR ATELION_TSAN)
  set(atelion_thread_checks_default ON)
else()
  set(atelion_thread_checks_default OFF)
endif()
option(ATELION_THREAD_CHECKS "Abort on calls from the wrong thread" ${atelion_thread_checks_default})
# A full build from nothing (CI's) compiles the product's sources in batches, which parses each
# header once per batch rather than once per file; test programs stay one object per file.
# Off for builds that are edited and rebuilt, where a batch recompiles for every change.
option(ATELION_UNITY "Compile each product target's sources in batches" OFF)
if(ATELION_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

add_library(atelion_options INTERFACE)
target_compile_options(atelion_options INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
# clang proves the thread annotations of platform/mutex.h: a member guarded by a mutex is only
# touched with that mutex held, and a function that needs it held is only called so.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(atelion_options INTERFACE -Wthread-safety)
endif()
if(ATELION_WERROR)
  target_compile_options(atelion_options INTERFACE -Werror)
endif()
if(ATELION_SANITIZE)
  target_compile_options(atelion_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(atelion_options INTERFACE -fsanitize=address,undefined)
  # The build that runs the tests aborts on a misused Result (platform/result.h).
  target_compile_definitions(atelion_options INTERFACE ATELION_CHECKED_RESULTS)
endif()
if(ATELION_TSAN)
  target_compile_options(atelion_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(atelion_options INTERFACE -fsanitize=thread)
endif()
# Test sources run little code of their own, and the optimiser spends seconds on each file of
# GoogleTest macros: in the checking builds they are compiled without optimisation, which halves
# the build on two cores (the product code they test keeps its optimisation).
if(ATELION_SANITIZE OR ATELION_TSAN)
  set(ATELION_TEST_COMPILE_OPTIONS -O0)
endif()
if(ATELION_THREAD_CHECKS)
  target_compile_definitions(atelion_options INTERFACE ATELION_THREAD_CHECKS=1)
endif()

# lld links the sanitized test programs in about half the time of the default linker.
find_program(ATELION_LLD ld.lld)
if(ATELION_LLD)
  target_link_options(atelion_options INTERFACE -fuse-ld=lld)
endif()

# A compiler cache, when the machine has one, lets several working copies of the tree share objects:
# paths below the copies' common parent are hashed relative to it, and the build folder is left out.
find_program(ATELION_CCACHE ccache)
if(ATELION_CCACHE)
  cmake_path(GET CMAKE_SOURCE_DIR PARENT_PATH atelion_ccache_base)
  set(CMAKE_C_COMPILER_LAUNCHER env CCACHE_BASEDIR=${atelion_ccache_base} CCACHE_NOHASHDIR=1 ${ATELION_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${atelion_ccache_base} CCACHE_NOHASHDIR=1 ${ATELION_CCACHE})
endif()
