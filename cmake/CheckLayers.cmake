# Fails when a source folder includes a folder that stands above it. Run as
#   cmake -DSOURCE_DIR=<repository root> -P cmake/CheckLayers.cmake
# The layers, lowest first: the stand-in platform, the app foundation, the account library, the feature
# subsystems (which may lean on those they build on, listed below), and on top the personal-centre tab and
# boot, which may reach everything. Tests, benchmarks, fuzz targets and tools stand outside the rule. Beneath
# them all, money/ holds header-only money code that the app, the platform's simulated wallet and the stand-in
# operator share (the refund rule, the wallet's ledger, the notices of payments); it includes nothing of ours,
# and every folder may include it. So does aside/, the small library of the one way a damaged file is set aside
# under a name of its own, which the platform and the stand-in operator both use, and filelock/, the small library of
# the one way a lock's file is opened, locked and its holder named, which the app's home lock and the operator's store
# lock share.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# What each folder may include besides itself.
set(allowed_platform "platform;money;aside;filelock")
set(allowed_app "platform;money;aside;filelock")
set(allowed_account "platform;app;money;aside;filelock")
set(allowed_access "platform;app;account;money;aside;filelock")
set(allowed_home "platform;app;account;access;money;aside;filelock")
set(allowed_mall "platform;app;account;home;money;aside;filelock")
set(allowed_checkout "platform;app;account;home;mall;money;aside;filelock")
set(allowed_orders "platform;app;account;mall;checkout;money;aside;filelock")
set(allowed_groupbuy "platform;app;account;mall;checkout;orders;money;aside;filelock")
set(allowed_neighbourhood "platform;app;account;mall;money;aside;filelock")
set(allowed_centre "platform;app;account;access;home;mall;checkout;orders;groupbuy;neighbourhood;money;aside;filelock")
set(allowed_boot "platform;app;account;access;home;mall;checkout;orders;groupbuy;neighbourhood;centre;money;aside;filelock")
set(allowed_server "server;money;aside;filelock")
set(allowed_money "")
set(allowed_aside "")
set(allowed_filelock "")
set(layered money aside filelock platform app account access home mall checkout orders groupbuy neighbourhood centre boot server)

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
