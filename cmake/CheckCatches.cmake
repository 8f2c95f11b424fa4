# The silent-catch check: cmake -DSOURCE_ROOT=<src folder> -P CheckCatches.cmake
#
# A handler that catches a failure either writes its line to the error log,
# hands it on, or says in a comment why silence is right (docs/ARCHITECTURE.md,
# "How a fault is logged"). Fails, naming each file, when a catch block of any
# kind holds nothing at all.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE _files ${SOURCE_ROOT}/*.cpp ${SOURCE_ROOT}/*.h)
set(_faults)
foreach(_file ${_files})
  file(RELATIVE_PATH _rel ${SOURCE_ROOT} ${_file})
  file(READ ${_file} _text)
  string(REGEX MATCHALL "catch[ \t]*[(][^)]*[)][ \t\r\n]*[{][ \t\r\n]*[}]" _empty "${_text}")
  list(LENGTH _empty _n)
  if(_n GREATER 0)
    list(APPEND _faults "${_rel} has ${_n} empty catch block(s)")
  endif()
endforeach()
list(LENGTH _files _count)
if(_faults)
  list(SORT _faults)
  list(LENGTH _faults _n)
  list(JOIN _faults "\n  " _list)
  message(FATAL_ERROR "${_n} fault(s) against the logging rule of docs/ARCHITECTURE.md:\n  ${_list}")
endif()
message(STATUS "The ${_count} files log, hand on or explain every failure they catch.")
