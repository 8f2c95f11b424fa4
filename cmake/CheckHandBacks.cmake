# The hand-back check: cmake -DSOURCE_ROOT=<src folder> -P CheckHandBacks.cmake
#
# A worker reaches its window only through its HandBack (or the named
# TMySyncProcedure steps), and a step handed back holds copies, never
# references to the worker's variables. Fails, naming each file, when code
# outside platform/ui crosses to the GUI thread itself (SynchronizeCall,
# TThread::Synchronize), or when a step given to Post, Deliver or Ask captures
# by reference. The engine's table hand-back (ui/common/TableHandBack.cpp) is
# the one crossing of its own.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE _files ${SOURCE_ROOT}/*.cpp ${SOURCE_ROOT}/*.h)
set(_faults)
foreach(_file ${_files})
  file(RELATIVE_PATH _rel ${SOURCE_ROOT} ${_file})
  if(_rel MATCHES "^platform/ui/" OR _rel STREQUAL "ui/common/TableHandBack.cpp")
    continue()
  endif()
  file(READ ${_file} _text)
  if("${_text}" MATCHES "SynchronizeCall[(]|TThread::Synchronize[(]")
    list(APPEND _faults "${_rel} crosses to the GUI thread without a HandBack")
  endif()
  # The capture list of the first lambda given to a hand-back call (a && in
  # an initialiser is no capture).
  if("${_text}" MATCHES "[.](Post|Deliver|Ask)[(][^[;{}]*[[][^]&]*&[^&]")
    list(APPEND _faults "${_rel} hands back a step that captures by reference")
  endif()
endforeach()
list(LENGTH _files _count)
if(_faults)
  list(SORT _faults)
  list(LENGTH _faults _n)
  list(JOIN _faults "\n  " _list)
  message(FATAL_ERROR "${_n} fault(s) against the hand-back rule of docs/ARCHITECTURE.md:\n  ${_list}")
endif()
message(STATUS "The ${_count} files hand back through HandBack, by value.")
