# Fails when a request's failure is given a block that does nothing: a failure must be said (a toast, the
# page's failure view, an alert) or named quiet with why (RequestFailure::quiet). Run as
#   cmake -DSOURCE_DIR=<repository root> -P cmake/CheckFailures.cmake
# The app's folders are checked; tests, benchmarks, fuzz targets, tools and the stand-in operator are not.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(checked platform app account access home mall checkout orders groupbuy neighbourhood centre boot)
# A block taking a RequestError whose body holds nothing but blanks and comments.
set(blank "[ \t\r\n]*")
set(comment "(//[^\n]*\n${blank}|/\\*([^*]|\\*[^/])*\\*/${blank})")
set(empty_block "RequestError&[^),]*\\)${blank}(mutable${blank})?(->${blank}void${blank})?\\{${blank}${comment}*\\}")

set(violations "")
foreach(folder IN LISTS checked)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(READ "${source}" text)
    string(FIND "${text}" "RequestError" any)
    if(any EQUAL -1)
      continue()
    endif()
    string(REGEX MATCHALL "${empty_block}" found "${text}")
    if(found)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
      list(LENGTH found count)
      list(APPEND violations "${shown}: ${count} empty failure block(s)")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A failed request must be said, or named quiet with why (RequestFailure::toast, ::said, "
    "::quiet); these give it a block that does nothing:\n  ${text}")
endif()
