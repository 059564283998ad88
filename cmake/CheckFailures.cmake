# Fails when a request's failure is given a block that does nothing, and when a source sends a request past the
# request road. A failure must be said (a toast, the page's failure view, an alert) or named quiet with why
# (RequestFailure::quiet); a block that holds nothing, only a log line, ";" or "(void)error;" says nothing. Every
# request goes through the road (app/RequestRoad.cpp), where the caller chooses what its failure shows. Run as
#   cmake -DSOURCE_DIR=<repository root> -DCHECKED_FOLDERS=<folder,folder,...> -P cmake/CheckFailures.cmake
# The build hands over the folders of the app's libraries (brellisk_library records them); tests, benchmarks, fuzz
# targets, tools and the stand-in operator are not among them.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
if(NOT CHECKED_FOLDERS)
  message(FATAL_ERROR "CheckFailures.cmake needs the app's folders (-DCHECKED_FOLDERS=a,b,...) from the build")
endif()
string(REPLACE "," ";" checked "${CHECKED_FOLDERS}")

# The one source that sends requests.
set(road "app/RequestRoad.cpp")

set(b "[ \t\r\n]*")
set(name "[A-Za-z_][A-Za-z_0-9]*")
# The last parameter of a block that takes a RequestError, however written: "const RequestError&", "RequestError
# const&", "RequestError&&", by value; named or not.
set(error_parameter "RequestError(${b}const)?${b}&?&?${b}(${name})?${b}\\)")
# A lambda whose one parameter is generic ("const auto&", "auto const&", "auto&&", "auto e"), in a source that
# chooses failures.
set(auto_parameter "\\]${b}\\(${b}(const[ \t\r\n]+)?auto(${b}const)?${b}&?&?${b}(${name})?${b}\\)")
set(tail "${b}(mutable${b})?(->${b}void${b})?\\{[^{}]*\\}")

# Whether a block's body says nothing: what is left once comments, log lines, "(void)x;" and lone ";" are gone.
function(says_nothing body out)
  string(REPLACE "@semicolon@" ";" body "${body}")
  string(REGEX REPLACE "//[^\n]*" "" body "${body}")
  string(REGEX REPLACE "/\\*([^*]|\\*[^/])*\\*/" "" body "${body}")
  string(REGEX REPLACE "((foundation${b}::${b})?Log${b}::${b}${name}|std${b}::${b}(cerr|clog|cout)${b}<<)[^;]*;" ""
    body "${body}")
  string(REGEX REPLACE "\\(${b}void${b}\\)${b}${name}${b};" "" body "${body}")
  string(REGEX REPLACE "[ \t\r\n;]" "" body "${body}")
  if(body STREQUAL "")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(violations "")
foreach(folder IN LISTS checked)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    file(READ "${source}" text)
    # Kept out of the lists of matches, which ";" would split.
    string(REPLACE ";" "@semicolon@" text "${text}")

    # The stand-in platform owns the client; above it, the road alone sends.
    if(NOT folder STREQUAL "platform" AND NOT shown STREQUAL road AND text MATCHES "HttpClient${b}::${b}send${b}\\(")
      list(APPEND violations "${shown}: sends a request past the request road (net::HttpClient::send)")
    endif()

    string(FIND "${text}" "RequestError" takes)
    string(FIND "${text}" "RequestFailure" chooses)
    set(blocks "")
    if(NOT takes EQUAL -1)
      string(REGEX MATCHALL "${error_parameter}${tail}" found "${text}")
      list(APPEND blocks ${found})
    endif()
    if(NOT chooses EQUAL -1)
      string(REGEX MATCHALL "${auto_parameter}${tail}" found "${text}")
      list(APPEND blocks ${found})
    endif()
    set(count 0)
    foreach(block IN LISTS blocks)
      string(REGEX REPLACE "^[^{]*\\{(.*)\\}$" "\\1" body "${block}")
      says_nothing("${body}" nothing)
      if(nothing)
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    # The clean-up of a failure named quiet with why has been logged by the road: it may log more, but not be
    # empty.
    if(NOT chooses EQUAL -1)
      string(REGEX MATCHALL "RequestFailure${b}::${b}quiet${b}\\(${b}\"([^\"\\]|\\.)*\"${b},${b}\\[[^]]*\\]${b}\\([^()]*${error_parameter}${tail}"
        quiet_blocks "${text}")
      foreach(block IN LISTS quiet_blocks)
        string(REGEX REPLACE "^.*\\{(.*)\\}$" "\\1" body "${block}")
        says_nothing("${body}" nothing)
        string(REGEX REPLACE "//[^\n]*|[ \t\r\n]" "" bare "${body}")
        if(nothing AND NOT bare STREQUAL "")
          math(EXPR count "${count} - 1")
        endif()
      endforeach()
    endif()
    if(count GREATER 0)
      list(APPEND violations "${shown}: ${count} failure block(s) that say nothing")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A failed request must be said, or named quiet with why (RequestFailure::toast, ::said, "
    "::quiet), and sent on the request road; these are not:\n  ${text}")
endif()
