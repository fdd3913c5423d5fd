# Helpers that turn a folder into a target, so that adding a source file never
# needs an edit here (CONFIGURE_DEPENDS re-globs on every build).

set(NEROVA_ALL_LIBRARIES "" CACHE INTERNAL "")

# nerova_hide_symbols(<target>)
# The objects of a library that goes into libnerova.so keep their symbols
# hidden: the shared library exports only what the public headers mark with
# NEROVA_API. Tests that link the static library directly are not affected,
# as hidden symbols still link inside one executable.
function(nerova_hide_symbols name)
  set_target_properties(${name} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                           OBJCXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# nerova_precompile_headers(<target> LIBRARY|TEST)
# With NEROVA_PRECOMPILE_HEADERS, the target's C++ sources see a precompiled
# header of the standard library and Asio headers that nearly every file
# includes (directly or through platform/base), and for tests GoogleTest's.
# Targets of one kind and one type (the libraries; the test binaries) share
# one precompiled header, made by the first of them: their flags differ only
# in include folders and in definitions that none of these headers reads.
# Once sources compile in batches, a header of each target's own cost more
# to make than it saved. A source that forgets one of these includes still
# builds here: a build without precompiled headers finds it (CI's clang build
# uses them, its GCC build does not: GCC loads the whole header for every
# file and gains little).
set(NEROVA_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint>
    <cstring> <deque> <functional> <limits> <map> <memory> <mutex> <optional> <set> <string>
    <string_view> <thread> <utility> <vector>
    <asio/error.hpp> <asio/executor_work_guard.hpp> <asio/io_context.hpp> <asio/ip/tcp.hpp>
    <asio/ip/udp.hpp> <asio/steady_timer.hpp>)
function(nerova_precompile_headers name kind)
  if(NEROVA_PRECOMPILE_HEADERS STREQUAL "ALL" OR (NEROVA_PRECOMPILE_HEADERS STREQUAL "LIBRARIES" AND kind STREQUAL "LIBRARY")
     OR (NEROVA_PRECOMPILE_HEADERS STREQUAL "TESTS" AND kind STREQUAL "TEST"))
    get_target_property(type ${name} TYPE)
    get_property(maker GLOBAL PROPERTY NEROVA_PCH_${kind}_${type})
    if(maker)
      target_precompile_headers(${name} REUSE_FROM ${maker})
      return()
    endif()
    set_property(GLOBAL PROPERTY NEROVA_PCH_${kind}_${type} ${name})
    set(headers ${NEROVA_PCH_HEADERS})
    if(kind STREQUAL "TEST")
      list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    list(TRANSFORM headers REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
endfunction()

# nerova_add_library(<name> <folder> DEPS <targets...>)
# A static library of every .cc/.cpp/.c under <folder>. The include root is
# src/, so code includes "platform/base/thread.h", "core/model/message.h".
# TEST_ONLY keeps the library out of the shared library.
function(nerova_add_library name dir)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cc ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${NEROVA_WARNING_FLAGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} nerova::asio)
    if(NOT ARG_TEST_ONLY)
      # A fuzz target is guided only by the branches that carry coverage hooks:
      # without them in the libraries, libFuzzer sees the harness alone and
      # mutates blind. Edge counters need no fuzzer main; outside a fuzz target
      # the sanitizer runtime that every binary of this build links answers
      # them, so they go in only where that runtime is linked. The comparison
      # and indirect-call hooks of -fsanitize=fuzzer-no-link stay out: a call
      # on every compare and virtual call slows the tests' event loops past
      # the QUIC session's 2 ms hold of an acknowledgement, which a test of
      # this build checks.
      if(NEROVA_BUILD_FUZZ AND NEROVA_SANITIZE)
        target_compile_options(${name} PRIVATE -fsanitize-coverage=inline-8bit-counters,pc-table)
      endif()
      nerova_hide_symbols(${name})
      nerova_precompile_headers(${name} LIBRARY)
      set(NEROVA_ALL_LIBRARIES ${NEROVA_ALL_LIBRARIES} ${name} CACHE INTERNAL "")
    else()
      nerova_precompile_headers(${name} TEST)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} nerova::asio)
  endif()
endfunction()

# The shared library that apps link: every static subsystem, whole.
function(nerova_add_shared_library name)
  file(WRITE ${CMAKE_BINARY_DIR}/nerova_shared_stub.cc "// The shared library is made of the subsystem archives.\n")
  add_library(${name} SHARED ${CMAKE_BINARY_DIR}/nerova_shared_stub.cc)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME nerova VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  # The archives go in whole, by file, and then once more as targets so that
  # their own dependencies follow; CMake's WHOLE_ARCHIVE feature refuses a
  # library that is also a dependency of another one in the list.
  set(archives "")
  foreach(lib ${NEROVA_ALL_LIBRARIES})
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive
                        ${NEROVA_ALL_LIBRARIES})
  add_dependencies(${name} ${NEROVA_ALL_LIBRARIES})
  # Only the public interface leaves the library (see the map's comment).
  set(exports ${CMAKE_SOURCE_DIR}/cmake/nerova_exports.map)
  target_link_options(${name} PRIVATE -Wl,--version-script=${exports})
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${exports})
  target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src>
                             $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src/api/cpp/include>)
endfunction()

# nerova_quick_start(<target>)
# An executable that the tests start over and over (every test suite is a
# process of its own, and end-to-end tests start client and service
# processes) links position-dependent: the loader then has no relative
# relocations to apply at each start. In the sanitizer build the libraries'
# coverage and sanitizer tables carry over a million of them, which made the
# start of a test binary cost about half a second.
function(nerova_quick_start name)
  target_link_options(${name} PRIVATE -no-pie)
endfunction()

# nerova_link_after(<target> <targets...>)
# <target> starts the programs <targets> when it runs, or links a shared
# library among them: they are built before <target> links, but its sources
# need not wait for them (add_dependencies would hold its compilation back
# too). A test binary that compiles as one batch then compiles beside the
# test service and the scriptable client instead of after them, alone at the
# end of a build. A shared library is waited for with its links: the linker
# name (libx.so, which a link line's -lx finds) and the run-time name
# (libx.so.7, which the loader looks for) are made by a step of their own
# after the library's link, and a target built alone could otherwise link
# or start before they exist.
function(nerova_link_after name)
  foreach(target IN LISTS ARGN)
    # A generator expression, as <targets> may be defined after <target>.
    set(shared $<STREQUAL:$<TARGET_PROPERTY:${target},TYPE>,SHARED_LIBRARY>)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${target}>
                 $<${shared}:$<TARGET_LINKER_FILE:${target}>> $<${shared}:$<TARGET_SONAME_FILE:${target}>>)
  endforeach()
endfunction()

# Every test runs with TMPDIR in a folder of its own under test-tmp/, removed
# when it ends (cmake/NerovaTestTmp.sh): no temporary folder outlives its
# test, also when the test crashed or was killed. The fixture nerova_test_env
# (tests/CMakeLists.txt) sweeps what killed runs left once a CTest run is
# done, and gives the run the system account of the proxy tests.
set(NEROVA_TEST_TMP_LAUNCHER /bin/sh ${CMAKE_SOURCE_DIR}/cmake/NerovaTestTmp.sh ${CMAKE_BINARY_DIR}/test-tmp)

# nerova_discover_tests(<target>): the target's GoogleTest suites as CTest
# tests, each suite run in a process of its own through the launcher above
# (cmake/NerovaSuiteTests.cmake lists them before the tests run, whenever
# the binary or tests/suite_costs.txt is newer than the list). A suite's
# cases share its process and its temporary folder.
set(NEROVA_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/NerovaSuiteTests.cmake)
set(NEROVA_SUITE_COSTS ${CMAKE_SOURCE_DIR}/tests/suite_costs.txt)
function(nerova_discover_tests name)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(binary [==[$<TARGET_FILE:${name}>]==])
if(EXISTS \"\${binary}\")
  if(NOT EXISTS [==[${ctest_file}]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${binary}\" OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[${NEROVA_SUITE_COSTS}]==])
    set(BINARY \"\${binary}\")
    set(LAUNCHER [==[${NEROVA_TEST_TMP_LAUNCHER}]==])
    set(WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(CTEST_FILE [==[${ctest_file}]==])
    set(COSTS_FILE [==[${NEROVA_SUITE_COSTS}]==])
    set(TIMEOUT 900)
    set(ENVIRONMENT [==[NEROVA_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}]==])
    set(FIXTURES nerova_test_env)
    set(DISCOVERY_TIMEOUT 60)
    include([==[${NEROVA_SUITE_TESTS_SCRIPT}]==])
  endif()
  include([==[${ctest_file}]==])
else()
  add_test([==[${name}.not_built]==] [==[${name}.not_built]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# nerova_add_test(<name> <folder> DEPS <targets...>)
# One GoogleTest binary of every test source under <folder>.
function(nerova_add_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cc ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${NEROVA_WARNING_FLAGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  nerova_precompile_headers(${name} TEST)
  nerova_quick_start(${name})
  nerova_discover_tests(${name})
endfunction()

# nerova_add_bench(<name> <source> DEPS <targets...>)
function(nerova_add_bench name src)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  # Sources are named from the repository root (bench/bench_x.cc).
  get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE ${NEROVA_WARNING_FLAGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# nerova_add_fuzz(<name> <source> DEPS <targets...>)
# A libFuzzer target; CTest runs it briefly over its seed folder fuzz/corpus/<name>
# when it exists.
function(nerova_add_fuzz name src)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  # Sources are named from the repository root (bench/bench_x.cc).
  get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${NEROVA_WARNING_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
  file(MAKE_DIRECTORY ${work})
  set(seeds "")
  if(EXISTS ${corpus})
    set(seeds ${corpus})
  endif()
  if(BUILD_TESTING OR NEROVA_BUILD_TESTS)
    add_test(NAME fuzz.${name}
             COMMAND ${name} -max_total_time=${NEROVA_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 ${work} ${seeds})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
  endif()
endfunction()
set(NEROVA_FUZZ_SECONDS 20 CACHE STRING "How long CTest runs each fuzz target")
