# Helpers that keep every folder's target the same shape.

# Most of a source's compile time in the clang build went on parsing the standard library's headers again
# (and the JSON library's, in a tenth of the sources); there every source includes them precompiled. gcc's
# optimised build gained little from it (its time goes on optimising) and its middle-end warnings then fired
# inside the standard headers, so gcc builds without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(BRELLISK_PCH "Precompile the common standard headers once per target" ${pch_default})
set(BRELLISK_PCH_HEADERS <string> <string_view> <memory> <vector> <optional> <algorithm> <functional> <utility>
  <cstdint> <cstddef> <cstdio> <cstdlib> <cstring> <cctype> <cmath> <ctime> <chrono> <filesystem> <fstream>
  <sstream> <map> <set> <unordered_map> <deque> <array> <tuple> <variant> <iterator> <limits> <stdexcept>
  <charconv> <mutex> <atomic> <thread> <nlohmann/json.hpp>)
# Every target of one kind shares one precompiled header (REUSE_FROM), built once by a small host target:
# one for the libraries (which carry the fuzzer's coverage in a fuzz build) and one for the suites and their
# support code (which add GoogleTest). A header of its own per target cost seconds each for ~40 targets.
function(brellisk_precompile target kind)
  if(NOT BRELLISK_PCH)
    return()
  endif()
  set(host brellisk_pch_${kind})
  if(NOT TARGET ${host})
    set(stub ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// Compiles the shared precompiled header; no code of its own.\n")
    endif()
    add_library(${host} OBJECT ${stub})
    if(kind STREQUAL "libraries" AND NOT BRELLISK_ONE_PROGRAM)
      set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    set(headers ${BRELLISK_PCH_HEADERS})
    if(kind STREQUAL "tests")
      list(APPEND headers <gtest/gtest.h>)
      # GoogleTest's own definitions, as the suites see them.
      target_link_libraries(${host} PRIVATE GTest::gtest)
    elseif(BRELLISK_FUZZ)
      target_compile_options(${host} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# Each target's sources compile in batches of eight (CMake's unity build): the project's own headers and the
# templates every screen uses are then parsed, instantiated and optimised once per batch, not once per source
# (the sanitizer build takes 40 % less CPU, the optimised one over half less). A source that cannot share a
# batch (it defines a name that another source of its target defines too) is listed in cmake/unity-skip.txt
# and compiles alone. -DBRELLISK_UNITY=OFF compiles every source alone, which also shows a source that
# misses an include.
option(BRELLISK_UNITY "Compile each target's sources in batches" ON)
if(BRELLISK_UNITY)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-skip.txt unity_skip REGEX "^[^#]")
  # An edit of the list configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/unity-skip.txt)
  list(TRANSFORM unity_skip PREPEND ${CMAKE_SOURCE_DIR}/)
  set(BRELLISK_UNITY_SKIP ${unity_skip})
endif()
function(brellisk_unity target)
  if(BRELLISK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # GCC takes every source of a batch for a header and warns of a class there with a base or member of the
    # source's anonymous namespace (a test's TEST_F class over a fixture kept in it). Alone, as each source is
    # written and as clang compiles it, that class is sound: the batch only joins sources, so the warning is not
    # asked of a batched target.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source IN_LIST BRELLISK_UNITY_SKIP)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()

# brellisk_library(<target> <folder> [PUBLIC deps...] [PRIVATE deps...])
# Every .cpp directly in <folder> and its subfolders belongs to the target; headers are
# included by their path from the repository root ("platform/foundation/RunLoop.h").
# The libraries that the sanitizer build optimises (brellisk_library).
set(BRELLISK_SANITIZER_OPTIMISED platform_foundation platform_ui platform_render)

function(brellisk_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/.+/main/")
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  # The app's top folders, for the build's checks: every library but the test support and the stand-in operator.
  if(NOT folder MATCHES "^tests/" AND NOT target STREQUAL "brellisk_operator")
    string(REGEX REPLACE "/.*$" "" top "${folder}")
    set_property(GLOBAL APPEND PROPERTY BRELLISK_APP_FOLDERS ${top})
  endif()
  target_link_libraries(${target} ${ARGN})
  if(folder MATCHES "^tests/")
    brellisk_precompile(${target} tests)
  else()
    if(BRELLISK_FUZZ)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    # The app module (CMakeLists.txt) takes these libraries.
    if(NOT BRELLISK_ONE_PROGRAM)
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    if(BRELLISK_SANITIZE AND target IN_LIST BRELLISK_SANITIZER_OPTIMISED)
      # The suites spend much of their time in these libraries' pixel and layout loops, which run several
      # times slower unoptimised. -O1 keeps every sanitizer check; the shared header is built at -O0, so
      # these compile without it.
      target_compile_options(${target} PRIVATE -O1)
    else()
      brellisk_precompile(${target} libraries)
    endif()
  endif()
  brellisk_unity(${target})
endfunction()

# brellisk_tests(<folder> deps...): one GoogleTest executable per folder of tests/.
function(brellisk_tests folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target tests_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN} brellisk_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  brellisk_precompile(${target} tests)
  brellisk_unity(${target})
  brellisk_test_groups(${target} ${folder})
endfunction()

# brellisk_test_groups(<suite target> <prefix>): one ctest entry per test group of
# the suite, found when the suite is linked. A process per group, not per test: each test process pays for
# the sanitizers' start-up, the fonts and the painter again, which was most of the suites' time.
function(brellisk_test_groups target prefix)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTEST_EXECUTABLE=$<TARGET_FILE:${target}> -DTEST_PREFIX=${prefix}
      -DCTEST_FILE=${ctest_file} -DTEST_TIMEOUT=600 -DTEST_COSTS=${CMAKE_SOURCE_DIR}/tests/group-costs.txt
      # What fontconfig, X11 and SDL keep until exit on purpose is no leak of ours.
      "-DTEST_ENVIRONMENT=LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp"
      -P ${CMAKE_SOURCE_DIR}/cmake/GTestGroups.cmake
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# brellisk_bench(<target> <source> deps...)
function(brellisk_bench target source)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARGN} benchmark::benchmark)
endfunction()

# brellisk_fuzz(<target> <source> deps...): a libFuzzer target; fuzz/corpus/<target>/ holds its seeds.
function(brellisk_fuzz target source)
  # docs/fuzzing.md says what every target reads; a target it does not name is not finished.
  set(notes "${PROJECT_SOURCE_DIR}/docs/fuzzing.md")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${notes}")
  file(READ "${notes}" notes_text)
  string(FIND "${notes_text}" "| `${target}` |" named)
  if(named EQUAL -1)
    message(SEND_ERROR "docs/fuzzing.md does not name the fuzz target ${target} in its table")
  endif()
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()
