# The layers at link time.
#
# The text check (layer_map) reads includes and links; it cannot see a
# function of a higher layer declared by hand, nor one reached through a
# macro or a file it does not read. The linker sees every call: each layered
# library is linked whole, with nothing but what it links itself, into a small
# program of its own (<library>_links). A call into a library it may not link
# has no definition there, and the build stops with the linker's
# "undefined symbol" naming the function.
#
# A static library alone is never linked, and a program pulls from it only the
# files it calls, so the whole-archive program is what makes every file count.

# app_link_check(<library>): builds <library>_links as part of every build.
function(app_link_check name)
  set(_main ${PROJECT_BINARY_DIR}/app_link_check/main.cpp)
  if(NOT EXISTS ${_main})
    file(WRITE ${_main} "// Links one library whole: every call it makes must be defined by what it links.\nint main() { return 0; }\n")
  endif()
  add_executable(${name}_links ${_main})
  target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_target_properties(${name}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/link_checks
                                                 DISABLE_PRECOMPILE_HEADERS ON)
endfunction()
