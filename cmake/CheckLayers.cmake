# Fails when a source folder includes a folder that stands above it. Run as
#   cmake -DSOURCE_DIR=<repository root> -P cmake/CheckLayers.cmake
# The layers, lowest first: the stand-in platform, the app foundation, the account library, the feature
# subsystems (which may lean on those they build on, listed below), and on top the personal-centre tab and
# boot, which may reach everything. Tests, benchmarks, fuzz targets and tools stand outside the rule.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# What each folder may include besides itself.
set(allowed_platform "platform")
set(allowed_app "platform")
set(allowed_account "platform;app")
set(allowed_access "platform;app;account")
set(allowed_home "platform;app;account;access")
set(allowed_mall "platform;app;account;home")
set(allowed_checkout "platform;app;account;home;mall")
set(allowed_orders "platform;app;account;mall;checkout")
set(allowed_groupbuy "platform;app;account;mall;checkout;orders")
set(allowed_neighbourhood "platform;app;account;mall")
set(allowed_centre "platform;app;account;access;home;mall;checkout;orders;groupbuy;neighbourhood")
set(allowed_boot "platform;app;account;access;home;mall;checkout;orders;groupbuy;neighbourhood;centre")
set(allowed_server "server")
set(layered platform app account access home mall checkout orders groupbuy neighbourhood centre boot server)

set(violations "")
foreach(folder IN LISTS layered)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^/\"]+)/.*$" "\\1" target "${line}")
      if(target STREQUAL folder)
        continue()
      endif()
      if(NOT target IN_LIST layered)
        continue()
      endif()
      if(NOT target IN_LIST allowed_${folder})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(STRIP "${line}" line)
        list(APPEND violations "${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "These includes reach a folder above their own:\n  ${text}")
endif()
