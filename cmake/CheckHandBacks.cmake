# The hand-back check: cmake -DSOURCE_ROOT=<src folder> -P CheckHandBacks.cmake
#
# A worker reaches its window only through its HandBack (or the named
# TMySyncProcedure steps), and a step handed back holds copies, never
# references to the worker's variables. Fails, naming each file, when code
# outside platform/ui crosses to the GUI thread itself (SynchronizeCall,
# TThread::Synchronize, a blocking invokeMethod), when a worker body (a
# function or closure taking a HandBack&, or a name the tree gives it with
# "using X = …HandBack;" or "typedef …HandBack X;") queues a call itself
# (QTimer::singleShot, QMetaObject::invokeMethod: the worker does not wait for
# it), or when a step given to Post, Deliver or Ask (through "." or "->")
# refers to the worker's variables: a capture by reference (also inside a
# std::function{...}), a std::ref/std::cref in its captures, a lambda named
# before the call ("= [...]" or "{[...]") that captures by reference, a lambda
# returned by a helper of the file that captures by reference, or a pointer
# taken with "&", std::addressof or .data() ("p = &x", "p(&x)", "p{&x}") and
# captured by copy. A queued
# call that captures by reference anywhere else must say why its references
# outlive it, in a comment starting "Not a hand-back:" right above it. No
# method is called or connected by its name in a string
# (QMetaObject::invokeMethod(obj, "Slot"), SIGNAL(...), SLOT(...)) outside
# platform/ui, and invokeMethod is given a member pointer or a lambda written
# in the call, never a name or a functor in a variable. The
# engine's table hand-back (ui/common/TableHandBack.cpp) is the one crossing of
# its own.
#
# What it cannot see (docs/ARCHITECTURE.md says so too): a step that is no
# lambda written in the file (a functor, a std::function handed in), a pointer
# or reference that reaches the step through a member or a call, and a capture
# by [=] of such a pointer.
cmake_minimum_required(VERSION 3.25)
# Every file a compiler may read: bodies and aliases stand in .hpp and .inc
# files too.
file(GLOB_RECURSE _files ${SOURCE_ROOT}/*.cpp ${SOURCE_ROOT}/*.cc ${SOURCE_ROOT}/*.cxx ${SOURCE_ROOT}/*.h
     ${SOURCE_ROOT}/*.hh ${SOURCE_ROOT}/*.hpp ${SOURCE_ROOT}/*.hxx ${SOURCE_ROOT}/*.inc ${SOURCE_ROOT}/*.ipp
     ${SOURCE_ROOT}/*.tpp)
set(_faults)
set(_call "(\\.|->)(Post|Deliver|Ask)[(]")
set(_id "[A-Za-z_][A-Za-z0-9_]*")
set(_ws "[ \t\r\n]*")
set(_queued "(QTimer::singleShot|QMetaObject::invokeMethod)${_ws}[(]")
# A step wrapped in a std::function{...} or (...).
set(_wrap "(std::function<[^>]*>${_ws}[{(])?")

# The hand-back's type and the other names the tree gives it, read from every
# file (an alias may stand in a header of its own): "using X = …HandBack;",
# "typedef …HandBack X;", the same with a "&" (X is then a reference itself),
# and a template alias of a reference ("template <class T> using R = T&;",
# whose R<…HandBack> is one).
set(_handback "HandBack")
set(_handback_refs)
set(_ref_templates)
foreach(_file ${_files})
  file(READ ${_file} _text)
  string(REGEX MATCHALL "template${_ws}<[^<>;]*>${_ws}using${_ws}${_id}${_ws}=${_ws}(const${_ws})?${_id}${_ws}&${_ws};"
         _templates "${_text}")
  foreach(_template ${_templates})
    if(_template MATCHES "using${_ws}(${_id})${_ws}=")
      list(APPEND _ref_templates ${CMAKE_MATCH_1})
    endif()
  endforeach()
  string(REGEX MATCHALL
         "(using${_ws}${_id}${_ws}=${_ws}[A-Za-z0-9_:]*HandBack${_ws}&?|typedef${_ws}[A-Za-z0-9_:]*HandBack${_ws}&?${_ws}${_id})${_ws};"
         _aliases "${_text}")
  foreach(_alias ${_aliases})
    # "using X = …" names X first, "typedef … X" last (the list has dropped the ";").
    if(_alias MATCHES "^using${_ws}(${_id})")
      set(_name ${CMAKE_MATCH_1})
    elseif(_alias MATCHES "(${_id})${_ws};?$")
      set(_name ${CMAKE_MATCH_1})
    endif()
    if(_alias MATCHES "HandBack${_ws}&")
      list(APPEND _handback_refs ${_name})
    else()
      string(APPEND _handback "|${_name}")
    endif()
  endforeach()
endforeach()
# Matched against a text with a blank in front (CMake's expressions hold ten
# groups at most: "(^|…)" would take one each time).
set(_handback_ref "[^A-Za-z0-9_](${_handback})${_ws}&")
if(_handback_refs)
  list(JOIN _handback_refs "|" _names)
  string(APPEND _handback_ref "|[^A-Za-z0-9_](${_names})([ \t\r\n]+[A-Za-z_]|[ \t\r\n]*[,)]|[ \t\r\n]*$)")
endif()
if(_ref_templates)
  list(REMOVE_DUPLICATES _ref_templates)
  list(JOIN _ref_templates "|" _names)
  string(APPEND _handback_ref "|[^A-Za-z0-9_](${_names})${_ws}<[A-Za-z0-9_: \t\r\n]*(${_handback})${_ws}>")
endif()

# The text of the worker bodies in <text> (functions and closures taking a
# HandBack&), without the steps they hand back, into <out>.
function(_worker_bodies text out)
  string(REPLACE ";" "<semi>" _t "${text}")
  string(REPLACE "[" "<lb>" _t "${_t}")
  string(REPLACE "]" "<rb>" _t "${_t}")
  string(REGEX MATCHALL "[(){}]|[^(){}]+" _tokens "${_t}")
  set(_bodies)
  set(_armed FALSE)
  set(_braces 0)
  set(_skip 0)
  set(_prev)
  foreach(_tok IN LISTS _tokens)
    if(_braces GREATER 0)
      if(_skip GREATER 0)
        if(_tok STREQUAL "(")
          math(EXPR _skip "${_skip} + 1")
        elseif(_tok STREQUAL ")")
          math(EXPR _skip "${_skip} - 1")
        endif()
      elseif(_tok STREQUAL "(" AND _prev MATCHES "(\\.|->)(Post|Deliver|Ask)$")
        set(_skip 1)
      else()
        if(_tok STREQUAL "{")
          math(EXPR _braces "${_braces} + 1")
        elseif(_tok STREQUAL "}")
          math(EXPR _braces "${_braces} - 1")
        endif()
        string(APPEND _bodies "${_tok}")
      endif()
    elseif(" ${_tok}" MATCHES "${_handback_ref}")
      set(_armed TRUE)
    elseif(_armed AND _tok STREQUAL "{")
      set(_braces 1)
      set(_armed FALSE)
    elseif(_tok MATCHES "<semi>")
      set(_armed FALSE)
    endif()
    if(NOT _tok MATCHES "^[(){}]$")
      set(_prev "${_tok}")
    endif()
  endforeach()
  set(${out} "${_bodies}" PARENT_SCOPE)
endfunction()
foreach(_file ${_files})
  file(RELATIVE_PATH _rel ${SOURCE_ROOT} ${_file})
  if(_rel MATCHES "^platform/ui/" OR _rel STREQUAL "ui/common/TableHandBack.cpp")
    continue()
  endif()
  file(READ ${_file} _text)
  if("${_text}" MATCHES "SynchronizeCall[(]|TThread::Synchronize[(]|BlockingQueuedConnection")
    list(APPEND _faults "${_rel} crosses to the GUI thread without a HandBack")
  endif()
  # A method named in a string is found at run time, or not at all: a rename
  # or a slot taken away breaks it without a word from the compiler.
  if("${_text}" MATCHES "QMetaObject::invokeMethod${_ws}[(]([^,;\"(){}]|[(][^()]*[)])*,${_ws}\"")
    list(APPEND _faults "${_rel} calls a method by its name in a string (QMetaObject::invokeMethod): name it by its pointer")
  elseif("${_text}" MATCHES "QMetaObject::invokeMethod${_ws}[(]([^,;\"(){}]|[(][^()]*[)])*,${_ws}[^&[ \t\r\n]")
    list(APPEND _faults "${_rel} gives QMetaObject::invokeMethod a name or a functor in a variable: name the method by its pointer or write the lambda in the call")
  endif()
  # The same through the meta-object's tables: a method looked up by its name
  # and called through QMetaMethod::invoke.
  if("${_text}" MATCHES "indexOf(Method|Slot|Signal|Constructor)${_ws}[(]" OR
     "${_text}" MATCHES "[^A-Za-z0-9_]method${_ws}[(][^;]*[)]${_ws}(\\.|->)invoke(OnGadget)?${_ws}[(]")
    list(APPEND _faults "${_rel} calls a method by its name through the meta-object (QMetaMethod::invoke): name it by its pointer")
  endif()
  if("${_text}" MATCHES "[^A-Za-z0-9_](SLOT|SIGNAL)${_ws}[(]")
    list(APPEND _faults "${_rel} connects by a name in a string (${CMAKE_MATCH_1}()): name it by its pointer")
  endif()
  # A worker that queues a call does not wait for it: it hands it back.
  if(" ${_text}" MATCHES "${_handback_ref}" AND "${_text}" MATCHES "${_queued}")
    _worker_bodies("${_text}" _bodies)
    if("${_bodies}" MATCHES "${_queued}")
      list(APPEND _faults "${_rel} queues a call from a worker (${CMAKE_MATCH_1}) instead of handing it back")
    endif()
  endif()
  # Elsewhere a queued call that captures by reference says why.
  string(REGEX REPLACE "// Not a hand-back:[^\n]*\n(${_ws}//[^\n]*\n)*${_ws}${_queued}" "" _unexplained "${_text}")
  if("${_unexplained}" MATCHES "${_queued}[^[;{}]*[[][^]&]*&([^&]|$)")
    list(APPEND _faults "${_rel} queues a call that captures by reference without saying why")
  endif()

  # The capture list of the first lambda given to a hand-back call (a && in
  # an initialiser is no capture).
  if("${_text}" MATCHES "${_call}${_ws}${_wrap}[^[;{}]*[[][^]&]*&([^&]|$)")
    list(APPEND _faults "${_rel} hands back a step that captures by reference")
  endif()
  if("${_text}" MATCHES "${_call}${_ws}${_wrap}[^[;{}]*[[][^]]*std::c?ref[(]")
    list(APPEND _faults "${_rel} hands back a step that holds a std::ref")
  endif()

  # Lambdas named before the call ("= [...]" or "{[...]"), helpers of the file
  # that return a lambda capturing by reference, and pointers taken from a
  # variable.
  string(REGEX MATCHALL "${_id}${_ws}(=${_ws}|[{])[[][^]]*[]]" _named "${_text}")
  set(_by_ref)
  foreach(_def ${_named})
    if(_def MATCHES "^(${_id})${_ws}(=${_ws}|[{])[[]([^]]*)[]]$")
      set(_name ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_3 MATCHES "&([^&]|$)")
        list(APPEND _by_ref ${_name})
      endif()
    endif()
  endforeach()
  string(REGEX MATCHALL "${_id}${_ws}[(][^()]*[)]${_ws}(const${_ws})?[{]${_ws}return${_ws}[[][^]&]*&([^&]|$)" _makers
         "${_text}")
  set(_helpers)
  foreach(_def ${_makers})
    if(_def MATCHES "^(${_id})")
      list(APPEND _helpers ${CMAKE_MATCH_1})
    endif()
  endforeach()
  # "p = &x", "p(&x)" and "p{&x}" alike.
  string(REGEX MATCHALL "${_id}${_ws}(=|[({])${_ws}(&|std::addressof[(])${_ws}[A-Za-z_]" _taken "${_text}")
  string(REGEX MATCHALL "${_id}${_ws}(=|[({])${_ws}${_id}(\\.|->)(data|constData)[(][)]" _data "${_text}")
  set(_pointers)
  foreach(_def ${_taken} ${_data})
    if(_def MATCHES "^(${_id})")
      list(APPEND _pointers ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(_by_ref OR _pointers OR _helpers)
    string(REGEX MATCHALL "${_call}[^;]*" _calls "${_text}")
    foreach(_c ${_calls})
      foreach(_name ${_by_ref})
        if(_c MATCHES "[(,]${_ws}(std::move[(])?${_name}${_ws}[),]")
          list(APPEND _faults "${_rel} hands back ${_name}, a step that captures by reference")
        endif()
      endforeach()
      foreach(_name ${_helpers})
        if(_c MATCHES "^${_call}${_ws}${_name}${_ws}[(]")
          list(APPEND _faults "${_rel} hands back a step made by ${_name}, which captures by reference")
        endif()
      endforeach()
      if(_c MATCHES "^${_call}${_ws}${_wrap}[^[;{}]*[[]([^]]*)[]]")
        set(_captures ",${CMAKE_MATCH_4},")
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
