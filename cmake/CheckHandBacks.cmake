# The hand-back check: cmake -DSOURCE_ROOT=<src folder> -P CheckHandBacks.cmake
#
# A worker reaches its window only through its HandBack (or the named
# TMySyncProcedure steps), and a step handed back holds copies, never
# references to the worker's variables. Fails, naming each file, when code
# outside platform/ui crosses to the GUI thread itself (SynchronizeCall,
# TThread::Synchronize, a blocking invokeMethod), or when a step given to Post,
# Deliver or Ask (through "." or "->") refers to the worker's variables: a
# capture by reference, a std::ref/std::cref in its captures, a lambda named
# before the call that captures by reference, or a pointer taken with "&" (or
# std::addressof) and captured by copy. The engine's table hand-back
# (ui/common/TableHandBack.cpp) is the one crossing of its own.
#
# What it cannot see (docs/ARCHITECTURE.md says so too): a step that is no
# lambda written in the file (a functor, a std::function handed in), a pointer
# or reference that reaches the step through a member or a call, and a capture
# by [=] of such a pointer.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE _files ${SOURCE_ROOT}/*.cpp ${SOURCE_ROOT}/*.h)
set(_faults)
set(_call "(\\.|->)(Post|Deliver|Ask)[(]")
set(_id "[A-Za-z_][A-Za-z0-9_]*")
set(_ws "[ \t\r\n]*")
foreach(_file ${_files})
  file(RELATIVE_PATH _rel ${SOURCE_ROOT} ${_file})
  if(_rel MATCHES "^platform/ui/" OR _rel STREQUAL "ui/common/TableHandBack.cpp")
    continue()
  endif()
  file(READ ${_file} _text)
  if("${_text}" MATCHES "SynchronizeCall[(]|TThread::Synchronize[(]|BlockingQueuedConnection")
    list(APPEND _faults "${_rel} crosses to the GUI thread without a HandBack")
  endif()
  # The capture list of the first lambda given to a hand-back call (a && in
  # an initialiser is no capture).
  if("${_text}" MATCHES "${_call}[^[;{}]*[[][^]&]*&([^&]|$)")
    list(APPEND _faults "${_rel} hands back a step that captures by reference")
  endif()
  if("${_text}" MATCHES "${_call}[^[;{}]*[[][^]]*std::c?ref[(]")
    list(APPEND _faults "${_rel} hands back a step that holds a std::ref")
  endif()

  # Lambdas named before the call, and pointers taken from a variable.
  string(REGEX MATCHALL "${_id}${_ws}=${_ws}[[][^]]*[]]" _named "${_text}")
  set(_by_ref)
  foreach(_def ${_named})
    if(_def MATCHES "^(${_id})${_ws}=${_ws}[[]([^]]*)[]]$")
      set(_name ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_2 MATCHES "&([^&]|$)")
        list(APPEND _by_ref ${_name})
      endif()
    endif()
  endforeach()
  string(REGEX MATCHALL "${_id}${_ws}=${_ws}(&|std::addressof[(])${_ws}[A-Za-z_]" _taken "${_text}")
  set(_pointers)
  foreach(_def ${_taken})
    if(_def MATCHES "^(${_id})")
      list(APPEND _pointers ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(_by_ref OR _pointers)
    string(REGEX MATCHALL "${_call}[^;]*" _calls "${_text}")
    foreach(_c ${_calls})
      foreach(_name ${_by_ref})
        if(_c MATCHES "[(,]${_ws}(std::move[(])?${_name}${_ws}[),]")
          list(APPEND _faults "${_rel} hands back ${_name}, a step that captures by reference")
        endif()
      endforeach()
      if(_c MATCHES "^${_call}[^[;{}]*[[]([^]]*)[]]")
        set(_captures ",${CMAKE_MATCH_3},")
        foreach(_name ${_pointers})
          if(_captures MATCHES "[^A-Za-z0-9_]${_name}[^A-Za-z0-9_]")
            list(APPEND _faults "${_rel} hands back a step that holds ${_name}, a pointer to a worker's variable")
          endif()
        endforeach()
      endif()
    endforeach()
  endif()
endforeach()
list(REMOVE_DUPLICATES _faults)
list(LENGTH _files _count)
if(_faults)
  list(SORT _faults)
  list(LENGTH _faults _n)
  list(JOIN _faults "\n  " _list)
  message(FATAL_ERROR "${_n} fault(s) against the hand-back rule of docs/ARCHITECTURE.md:\n  ${_list}")
endif()
message(STATUS "The ${_count} files hand back through HandBack, by value.")
