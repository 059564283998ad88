# Run after a suite is linked (cmake -P): lists its tests and writes a ctest file with one entry per test
# group (a fixture or a TEST's first name), each run as one process with a filter. ctest names the group
# that failed, and the suite's own output, which --output-on-failure prints, names the failing tests.
#
#   -DTEST_EXECUTABLE=<suite> -DTEST_PREFIX=<prefix> -DCTEST_FILE=<out> -DTEST_TIMEOUT=<s>
#   [-DTEST_ENVIRONMENT=<name=value>] [-DTEST_COSTS=<file>]
#
# TEST_COSTS lists "<group> <seconds>" as a run measured them (tests/group-costs.txt, written by
# scripts/group-costs.sh): ctest starts the longest groups first, so that a fresh build's run does not end
# with one long group running alone.

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(groups)
foreach(line IN LISTS lines)
  # A group line starts at the first column and ends in '.', before an optional "# TypeParam" comment.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND groups "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES groups)

if(TEST_COSTS AND EXISTS "${TEST_COSTS}")
  file(STRINGS "${TEST_COSTS}" cost_lines REGEX "^[^ #]+ [0-9.]+$")
  foreach(line IN LISTS cost_lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 seconds)
    string(MAKE_C_IDENTIFIER "${name}" key)
    set(cost_${key} ${seconds})
  endforeach()
endif()

set(content "")
foreach(group IN LISTS groups)
  set(filter "${group}.*")
  string(MAKE_C_IDENTIFIER "${TEST_PREFIX}.${group}" key)
  set(cost 0)
  if(DEFINED cost_${key})
    set(cost ${cost_${key}})
  endif()
  string(APPEND content
    "add_test([==[${TEST_PREFIX}.${group}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==]"
    " --gtest_brief=1)\n"
    "set_tests_properties([==[${TEST_PREFIX}.${group}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT} COST ${cost}"
    " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
