# Helpers that keep every folder's target the same shape.

# brellisk_library(<target> <folder> [PUBLIC deps...] [PRIVATE deps...])
# Every .cpp directly in <folder> and its subfolders belongs to the target; headers are
# included by their path from the repository root ("platform/foundation/RunLoop.h").
function(brellisk_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/.+/main/")
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} ${ARGN})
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
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# brellisk_bench(<target> <source> deps...)
function(brellisk_bench target source)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARGN} benchmark::benchmark)
endfunction()

# brellisk_fuzz(<target> <source> deps...): a libFuzzer target; fuzz/corpus/<target>/ holds its seeds.
function(brellisk_fuzz target source)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()
