# Run after a suite is linked (cmake -P): lists its tests and writes a ctest file with one entry per test
# group (a fixture or a TEST's first name), each run as one process with a filter. ctest names the group
# that failed, and the suite's own output, which --output-on-failure prints, names the failing tests.
#
#   -DTEST_EXECUTABLE=<suite> -DTEST_PREFIX=<prefix> -DCTEST_FILE=<out> -DTEST_TIMEOUT=<s>
#   [-DTEST_ENVIRONMENT=<name=value>]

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

set(content "")
foreach(group IN LISTS groups)
  set(filter "${group}.*")
  string(APPEND content
    "add_test([==[${TEST_PREFIX}.${group}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==]"
    " --gtest_brief=1)\n"
    "set_tests_properties([==[${TEST_PREFIX}.${group}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT}"
    " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
