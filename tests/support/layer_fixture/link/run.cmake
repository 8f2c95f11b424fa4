# cmake -DFIXTURE=<this folder> -DBIN=<work folder> -DAPP_CMAKE_DIR=<cmake/> -DCXX=<compiler> -P run.cmake
# Builds the fixture: the widget library's link check links, the engine
# library's fails and the linker names each call into the widget library.
file(REMOVE_RECURSE ${BIN})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${BIN} -G Ninja -DCMAKE_CXX_COMPILER=${CXX}
                        -DAPP_CMAKE_DIR=${APP_CMAKE_DIR}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "The fixture does not configure:\n${_out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN} --target plat_ui_lib_links
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "The widget library's own link check fails:\n${_out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN} --target engine_lib_links
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(_rc EQUAL 0)
  message(FATAL_ERROR "The engine library's calls into the widget library linked")
endif()
set(_missing)
foreach(_call "plat::ui::ShowPrompt" "plat::ui::AskQuestion" "plat::ui::ShowWaitPanel")
  if(NOT _out MATCHES "undefined[^\n]*${_call}")
    list(APPEND _missing ${_call})
  endif()
endforeach()
if(_missing)
  message(FATAL_ERROR "The linker did not name ${_missing}:\n${_out}")
endif()
message("The engine library's link check fails on each upward call:\n${_out}")
