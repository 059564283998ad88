# Fails when a test's assertion is the whole unbraced body of an "if" with no "else": gtest's EXPECT_ and ASSERT_
# macros end in an "if ... else" of their own, which gcc reports as an ambiguous "else" (-Wdangling-else). CI
# compiles the suites with clang only, which does not report it, so this check keeps the suites building under
# gcc with -Werror (README, "Two commands"). Run as
#   cmake -DSOURCE_DIR=<repository root> -P cmake/CheckTestBraces.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(if_line "^[ \t]*(}[ \t]*)?(else[ \t]+)?if[ \t]*\\(.*\\)[ \t]*(//.*)?$")
set(assertion "^[ \t]*(EXPECT|ASSERT)_[A-Z0-9_]+[ \t]*\\(")
set(statement_end "@semicolon@[ \t]*(//.*)?$")
set(else_line "^[ \t]*else([ \t{]|$)")

set(violations "")
file(GLOB_RECURSE sources "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
  file(READ "${source}" text)
  # One list element a line: the text's own ";" and brackets would split or join them.
  string(REPLACE ";" "@semicolon@" text "${text}")
  string(REPLACE "[" "@open@" text "${text}")
  string(REPLACE "]" "@close@" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  # after_if: the line before is an "if"; in_assertion: an assertion under it goes on; ended: it ended on the line
  # before, and an "else" may follow.
  set(state "")
  set(number 0)
  set(if_number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(state STREQUAL "ended")
      if(NOT line MATCHES "${else_line}")
        list(APPEND violations "${shown}:${if_number}")
      endif()
      set(state "")
    elseif(state STREQUAL "in_assertion")
      if(line MATCHES "${statement_end}")
        set(state "ended")
      endif()
      continue()
    elseif(state STREQUAL "after_if")
      set(state "")
      if(line MATCHES "${assertion}")
        set(state "in_assertion")
        if(line MATCHES "${statement_end}")
          set(state "ended")
        endif()
        continue()
      endif()
    endif()
    if(line MATCHES "${if_line}")
      set(state "after_if")
      set(if_number ${number})
    endif()
  endforeach()
  if(state STREQUAL "ended")
    list(APPEND violations "${shown}:${if_number}")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A test's assertion under an \"if\" without \"else\" needs braces, or gcc reports an "
    "ambiguous \"else\" (-Wdangling-else):\n  ${text}")
endif()
