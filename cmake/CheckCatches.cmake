# The silent-catch check: cmake -DSOURCE_ROOT=<src folder> -P CheckCatches.cmake
#
# A handler that catches a failure either writes its line to the error log,
# hands it on, or says in a comment why silence is right (docs/ARCHITECTURE.md,
# "How a fault is logged"). Fails, naming each file, when a catch block of any
# kind holds nothing at all, or when all it holds is a fixed answer: one
# "return <value>;" or "<name> = <value>;" of a constant (false, a number, a
# name, a literal text), with no line, no word on why and nothing of the
# failure kept, so its cause is lost.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE _files ${SOURCE_ROOT}/*.cpp ${SOURCE_ROOT}/*.h)
set(_faults)
set(_ws "[ \t\r\n]*")
set(_id "[A-Za-z_][A-Za-z0-9_:]*")
# A value that holds nothing of the failure.
set(_constant "(false|true|nullptr|-?[0-9]+|${_id}|QStringLiteral[(]\"[^\"]*\"[)]|QString[(][)]|[{][}])")
foreach(_file ${_files})
  file(RELATIVE_PATH _rel ${SOURCE_ROOT} ${_file})
  file(READ ${_file} _text)
  string(REPLACE ";" "," _text "${_text}")
  string(REGEX MATCHALL "catch[ \t]*[(][^)]*[)][ \t\r\n]*[{][ \t\r\n]*[}]" _empty "${_text}")
  list(LENGTH _empty _n)
  if(_n GREATER 0)
    list(APPEND _faults "${_rel} has ${_n} empty catch block(s)")
  endif()
  string(REGEX MATCHALL
         "catch${_ws}[(][^)]*[)]${_ws}[{]${_ws}(return${_ws}|${_id}${_ws}=${_ws})${_constant}${_ws},${_ws}[}]"
         _fixed "${_text}")
  list(LENGTH _fixed _n)
  if(_n GREATER 0)
    list(APPEND _faults "${_rel} answers ${_n} caught failure(s) with a fixed value and loses the cause")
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
