# The build's check of failure blocks (cmake/CheckFailures.cmake) against a table of cases: each case is one
# source in a folder of its own, and the check must refuse it or let it pass. Run as
#   cmake -DSOURCE_DIR=<repository root> -DWORK_DIR=<scratch folder> -P tests/app/CheckFailuresTest.cmake

cmake_minimum_required(VERSION 3.25)

set(names "")
macro(add_case name expected text)
  list(APPEND names ${name})
  set(expected_${name} ${expected})
  set(text_${name} "${text}")
endmacro()

add_case(empty_block refused "road.get(a, [](RecordList) { take(); }, [](const RequestError&) { });\n")
add_case(empty_block_no_space refused "road.get(a, ok, [](const RequestError&) {});\n")
add_case(named_but_empty refused "road.get(a, ok, [page](const RequestError& error) {\n});\n")
add_case(comment_only refused "road.get(a, ok, [](const RequestError&) {\n    // the page stays as it is\n});\n")
add_case(block_comment_only refused "road.get(a, ok, [](const RequestError&) { /* nothing to say */ });\n")
add_case(mutable_empty refused "road.get(a, ok, [n](const RequestError&) mutable { });\n")
add_case(said passes "road.get(a, ok, RequestFailure::said([page](const RequestError& error) { page->fail(error); }));\n")
add_case(toast passes "road.get(a, ok, RequestFailure::toast());\n")
add_case(quiet passes "road.get(a, ok, RequestFailure::quiet(\"a usage log\"));\n")
add_case(toast_then_clean_up passes "road.get(a, ok, RequestFailure::toast([page](const RequestError&) { page->m_busy = false; }));\n")

set(failures "")
foreach(name IN LISTS names)
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/mall/Page.cpp" "${text_${name}}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${SOURCE_DIR}/cmake/CheckFailures.cmake
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE said)
  if(result EQUAL 0)
    set(outcome passes)
  else()
    set(outcome refused)
    if(NOT said MATCHES "mall/Page.cpp: 1 empty failure block")
      list(APPEND failures "${name}: refused without naming the file and its count:\n${said}")
    endif()
  endif()
  if(NOT outcome STREQUAL expected_${name})
    list(APPEND failures "${name}: expected ${expected_${name}}, the check ${outcome}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The failure-block check got these cases wrong:\n  ${text}")
endif()
