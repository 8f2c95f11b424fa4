# Helpers that keep every folder's CMakeLists.txt short.
#
# Build time: every library and test program reuses one of four precompiled
# headers (libraries: Qt and the standard library; test programs: those and
# GoogleTest; each without the widget headers for the layers without
# widgets), so the headers are compiled four times per build, not once per
# target. Test programs run as one process each (one application object per
# program, as when a developer runs the program itself); a program that needs a
# fresh process per test case says so with app_test_per_case(<name>).

include(CheckLinkerFlag)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/LinkCheck.cmake)
check_linker_flag(CXX -fuse-ld=lld APP_HAVE_LLD)
if(APP_HAVE_LLD)
  # Links the test programs with their debug information several times faster.
  add_link_options(-fuse-ld=lld)
endif()

# Every test entry has a time limit of its own, well under ctest's default: a
# case that waits on something that never comes (a box, a server, a worker)
# fails in minutes. The longest entry takes about 90 s on two cold cores.
# An entry that needs longer names its own limit after this one.
set(APP_TEST_TIME_LIMIT 300)

# The longest test entries with their seconds in a CI run on two cold cores
# (bench/MEASUREMENTS.md). ctest starts the entries of highest COST first; a
# fresh clone has no timings of its own yet (ctest keeps them in
# Testing/Temporary/CTestCostData.txt after a run), so without these the
# longest entry could start last and run on alone while the other core idles.
# Only the order of starting changes: a figure that has drifted starts an
# entry a little early or late, and an entry no longer named is started in
# its turn.
set(APP_TEST_COSTS
  test_data 97 test_backup_steps 75 test_backup 62 test_db 53 test_app 45 test_backup_stress 40
  test_archive 35 test_bills 35 test_one_pass_check 31 test_basedata 29 test_tools 24 plat_net_tests 23
  test_shell 20 ProgramEntersFindsAndEditsAnIncomeBill 20 install_script 17 test_backup_row_retry 15
  test_sheet 15 WindowWalk 15 test_check_census 14)

# app_test_cost(<entry>): gives the entry its COST from APP_TEST_COSTS, if it
# is named there. Called in the folder that added the entry.
function(app_test_cost entry)
  list(FIND APP_TEST_COSTS ${entry} _at)
  if(_at GREATER_EQUAL 0)
    math(EXPR _at "${_at} + 1")
    list(GET APP_TEST_COSTS ${_at} _cost)
    set_tests_properties(${entry} PROPERTIES COST ${_cost})
  endif()
endfunction()

set(APP_PCH_HEADERS
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QVariant>
  <QtCore/QDateTime>
  <QtCore/QByteArray>
  <QtCore/QVector>
  <QtCore/QHash>
  <QtCore/QObject>
  <QtCore/QList>
  <QtCore/QMap>
  <QtCore/QDate>
  <QtCore/QFile>
  <QtCore/QDir>
  <QtCore/QTimer>
  <QtCore/QAbstractItemModel>
  <QtGui/QColor>
  <QtGui/QFont>
  <QtGui/QPainter>
  <QtWidgets/QWidget>
  <QtWidgets/QDialog>
  <QtWidgets/QLabel>
  <QtWidgets/QLineEdit>
  <QtWidgets/QPushButton>
  <QtWidgets/QAbstractItemView>
  <QtWidgets/QHeaderView>
  <memory>
  <functional>
  <optional>
  <vector>
  <string>
  <map>
  <algorithm>
)
# GoogleMock stays out: no test uses it, and every test file would load it
# with the header (a file that uses it includes <gmock/gmock.h> itself).
set(APP_TEST_PCH_HEADERS ${APP_PCH_HEADERS} <gtest/gtest.h>)
# The libraries of the engine layers see no widget header.
set(APP_ENGINE_PCH_HEADERS ${APP_PCH_HEADERS})
list(FILTER APP_ENGINE_PCH_HEADERS EXCLUDE REGEX "^<QtWidgets/")

# The targets whose precompiled headers every other target reuses (the
# engine's holds no widget header). A target
# reusing one must be compiled with the same options; the headers hold nothing
# that reads the per-target definitions.
function(_app_pch_targets)
  if(TARGET app_pch_lib)
    return()
  endif()
  set(_dir ${PROJECT_BINARY_DIR}/app_pch)
  file(WRITE ${_dir}/pch_lib.cpp "// Holds the shared precompiled header of the libraries.\n")
  file(WRITE ${_dir}/pch_test.cpp "// Holds the shared precompiled header of the test programs.\n")
  file(WRITE ${_dir}/pch_engine.cpp "// Holds the shared precompiled header of the engine libraries.\n")
  add_library(app_pch_engine STATIC ${_dir}/pch_engine.cpp)
  target_link_libraries(app_pch_engine PRIVATE Qt6::Core Qt6::Gui)
  _app_no_widget_headers(app_pch_engine)
  app_warnings(app_pch_engine)
  target_precompile_headers(app_pch_engine PRIVATE ${APP_ENGINE_PCH_HEADERS})
  add_library(app_pch_lib STATIC ${_dir}/pch_lib.cpp)
  target_link_libraries(app_pch_lib PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  app_warnings(app_pch_lib)
  target_precompile_headers(app_pch_lib PRIVATE ${APP_PCH_HEADERS})
  add_library(app_pch_test STATIC ${_dir}/pch_test.cpp)
  target_link_libraries(app_pch_test PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets GTest::gtest GTest::gmock)
  app_warnings(app_pch_test)
  target_precompile_headers(app_pch_test PRIVATE ${APP_TEST_PCH_HEADERS})
  # The test programs of the layers without widgets link no widget module.
  file(WRITE ${_dir}/pch_test_engine.cpp "// Holds the shared precompiled header of the engine's test programs.\n")
  add_library(app_pch_test_engine STATIC ${_dir}/pch_test_engine.cpp)
  target_link_libraries(app_pch_test_engine PRIVATE Qt6::Core Qt6::Gui GTest::gtest GTest::gmock)
  app_warnings(app_pch_test_engine)
  target_precompile_headers(app_pch_test_engine PRIVATE ${APP_ENGINE_PCH_HEADERS} <gtest/gtest.h>)
endfunction()

# app_reuse_pch(<target> <layer> [TEST]): a target made without app_library or
# app_test (a helper library of the tests, a program the build or a developer
# runs) reuses the shared precompiled header of its layer; TEST for a target
# that compiles against GoogleTest. Without it each of its files parses every
# Qt header again. It links the Qt modules the header was built with (their
# macros must be the same), as every library of the layer does.
function(app_reuse_pch target layer)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  _app_pch_targets()
  if(layer IN_LIST APP_LAYERS_WITHOUT_WIDGETS)
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui)
    set(_from app_pch_engine)
    if(ARG_TEST)
      set(_from app_pch_test_engine)
    endif()
  else()
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
    set(_from app_pch_lib)
    if(ARG_TEST)
      set(_from app_pch_test)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_from})
endfunction()

# The engine layers see Qt's include root like every target, so
# <QtWidgets/qwidget.h> would be found there. Every header of a widget module
# includes its module's global header; the copies in cmake/no_widgets stop the
# compilation there with an error that names the rule.
function(_app_no_widget_headers target)
  target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/no_widgets)
endfunction()

function(app_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# app_library(<name> SOURCES ... LIBS ...): one static library per source folder.
function(app_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
  app_warnings(${name})
  _app_pch_targets()
  app_layer_of(${name} _layer)
  if(NOT _layer)
    message(FATAL_ERROR "Library ${name} belongs to no layer: name it in cmake/Layers.cmake")
  endif()
  set_property(GLOBAL APPEND PROPERTY APP_LAYERED_LIBRARIES ${name})
  # The shared header is valid only where Qt's module macros are the ones it
  # was built with.
  if(_layer IN_LIST APP_LAYERS_WITHOUT_WIDGETS)
    target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Gui)
    _app_no_widget_headers(${name})
    target_precompile_headers(${name} REUSE_FROM app_pch_engine)
  else()
    target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
    target_precompile_headers(${name} REUSE_FROM app_pch_lib)
  endif()
  app_link_check(${name})
endfunction()

# Writes what the layer check reads (every library's layer, direct links and
# source files, and the header names of the widget modules) and registers the
# check as the test layer_map. Runs once the whole tree has been read.
# The names of the headers of Qt modules <modules...> into <out>.
function(_app_module_headers out)
  set(_headers)
  foreach(_module ${ARGN})
    if(TARGET Qt6::${_module})
      get_target_property(_dirs Qt6::${_module} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(_d ${_dirs})
        if(_d MATCHES "/Qt${_module}$" AND IS_DIRECTORY ${_d})
          file(GLOB _names RELATIVE ${_d} ${_d}/Q* ${_d}/q*.h)
          list(APPEND _headers ${_names})
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _headers)
  set(${out} ${_headers} PARENT_SCOPE)
endfunction()

# Every library target defined in <dir> and the folders below it, into <out>.
function(_app_library_targets out dir)
  set(_found)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(_type MATCHES "_LIBRARY$")
      list(APPEND _found ${_t})
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    _app_library_targets(_below ${_sub})
    list(APPEND _found ${_below})
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

function(_app_write_layer_map)
  set(_map ${PROJECT_BINARY_DIR}/layer_map.cmake)
  set(_text "# Written by cmake/AppTargets.cmake for cmake/CheckLayers.cmake.\n")
  string(APPEND _text "set(SOURCE_ROOT [[${PROJECT_SOURCE_DIR}/src]])\n")
  foreach(_l ${APP_LAYERS})
    string(APPEND _text "set(ALLOWS_${_l} ${APP_LAYER_ALLOWS_${_l}})\n")
  endforeach()
  string(APPEND _text "set(LAYERS ${APP_LAYERS})\n")
  string(APPEND _text "set(LAYERS_WITHOUT_WIDGETS ${APP_LAYERS_WITHOUT_WIDGETS})\n")
  string(APPEND _text "set(WIDGET_MODULES ${APP_WIDGET_MODULES})\n")
  string(REPLACE ";" "|" _exceptions "${APP_LAYER_EXCEPTIONS}")
  string(APPEND _text "set(EXCEPTIONS [[${_exceptions}]])\n")
  string(APPEND _text "set(FILE_CIRCLES_KEPT ${APP_FILE_CIRCLES_KEPT})\n")
  # The header names of the widget modules, with and without an ending
  # (<QWidget>, <qwidget.h>), less those a module without widgets also has.
  _app_module_headers(_headers ${APP_WIDGET_MODULES})
  _app_module_headers(_plain Core Gui)
  if(_plain)
    list(REMOVE_ITEM _headers ${_plain})
  endif()
  string(APPEND _text "set(WIDGET_HEADERS ${_headers})\n")
  get_property(_libs GLOBAL PROPERTY APP_LAYERED_LIBRARIES)
  string(APPEND _text "set(LIBRARIES ${_libs})\n")
  foreach(_lib ${_libs})
    app_layer_of(${_lib} _layer)
    get_target_property(_links ${_lib} LINK_LIBRARIES)
    get_target_property(_sources ${_lib} SOURCES)
    get_target_property(_dir ${_lib} SOURCE_DIR)
    set(_files)
    foreach(_s ${_sources})
      if(NOT IS_ABSOLUTE ${_s})
        set(_s ${_dir}/${_s})
      endif()
      if(_s MATCHES "[.](cpp|h)$")
        list(APPEND _files ${_s})
      endif()
    endforeach()
    # Links in generator expressions are kept as written: the check reads
    # the names inside them.
    set(_linked)
    foreach(_link ${_links})
      list(APPEND _linked "[[${_link}]]")
    endforeach()
    list(JOIN _linked " " _linked)
    string(APPEND _text "set(LAYER_${_lib} ${_layer})\nset(DIR_${_lib} [[${_dir}]])\n")
    string(APPEND _text "set(LINKS_${_lib} ${_linked})\nset(FILES_${_lib} [[${_files}]])\n")
  endforeach()
  # Libraries under src/ that app_library did not make belong to no layer:
  # nothing above would look at them.
  # (The holders of the shared precompiled headers hold no code of ours.)
  _app_library_targets(_all ${PROJECT_SOURCE_DIR}/src)
  set(_stray)
  foreach(_t ${_all})
    if(NOT _t IN_LIST _libs AND NOT _t MATCHES "^app_pch_")
      get_target_property(_dir ${_t} SOURCE_DIR)
      file(RELATIVE_PATH _dir ${PROJECT_SOURCE_DIR} ${_dir})
      list(APPEND _stray "${_t}@${_dir}")
    endif()
  endforeach()
  string(APPEND _text "set(UNLAYERED ${_stray})\n")
  file(WRITE ${_map} "${_text}")
  add_test(NAME layer_map COMMAND ${CMAKE_COMMAND} -DMAP=${_map} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  # The check itself, on a small tree that breaks the map in each way it knows.
  set(_fixture ${PROJECT_SOURCE_DIR}/tests/support/layer_fixture)
  add_test(NAME layer_map_finds_faults
           COMMAND ${CMAKE_COMMAND} -DMAP=${_fixture}/layer_map.cmake -DFIXTURE=${_fixture}
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  set_tests_properties(layer_map_finds_faults PROPERTIES FAIL_REGULAR_EXPRESSION "ui_lib links [A-Za-z0-9_:]+:|Good"
    PASS_REGULAR_EXPRESSION "16 fault.*engine_lib links Qt6::Widgets.*engine_lib links plat_ui_lib.*engine_lib links ui_lib.*engine_lib, ui_lib use each other [(]engine_lib links ui_lib, ui_lib links engine_lib[)].*engine_lib/Bad.cpp includes \"../plat_ui_lib/Prompts.h\".*engine_lib/Bad.cpp includes \"ui_lib/Window.h\".*engine_lib/Bad.cpp includes <QWidget>.*engine_lib/Bad.cpp includes <QtWidgets/qwidget.h>.*engine_lib/Bad.cpp includes <qpushbutton.h>.*engine_lib/Bad.cpp includes <ui_lib/Window.h>.*engine_lib/Hidden.inc includes \"plat_ui_lib/Prompts.h\".*engine_lib/Loop, engine_lib/Ring include each other [(]engine_lib/Loop.cpp includes \"engine_lib/Ring.h\", engine_lib/Ring.cpp includes \"engine_lib/Loop.h\"[)].*engine_lib/Weak.cpp declares a weak symbol.*stray_lib [(]src/stray[)] is a library not made by app_library.*win_a, win_b use each other [(]win_a links win_b, win_b/B.cpp includes \"win_a/A.h\"[)].*win_b/B[+]win_b/C no longer include each other")
  # What the text check cannot see, the linker does: an engine library calling
  # a widget library by a declaration of its own, through a macro-named header
  # or an .inl file fails its link check (cmake/LinkCheck.cmake).
  add_test(NAME layer_link_finds_faults
           COMMAND ${CMAKE_COMMAND} -DFIXTURE=${_fixture}/link -DBIN=${PROJECT_BINARY_DIR}/layer_link_fixture
                   -DAPP_CMAKE_DIR=${PROJECT_SOURCE_DIR}/cmake -DCXX=${CMAKE_CXX_COMPILER}
                   -P ${_fixture}/link/run.cmake)
  # A widget header does not compile in a library of a layer without widgets,
  # whichever way it is named: shown with the include path of plat_base.
  add_test(NAME engine_widget_include_fails
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fPIC -fsyntax-only
                   "-I$<JOIN:$<TARGET_PROPERTY:plat_base,INCLUDE_DIRECTORIES>,;-I>"
                   ${_fixture}/compile/WidgetInclude.cpp
           COMMAND_EXPAND_LISTS)
  set_tests_properties(engine_widget_include_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "a library of a layer without widgets includes a widget header")
  # A generic worker body ([](auto& back)) does not compile, whether started
  # through WorkerTask or TMyAnonymousProcedure, passed to a window's own
  # StartWorker, or kept in a std::function or a WorkerTask::Body first: the
  # hand-back check knows a body by its HandBack& parameter.
  foreach(_way start procedure window function body)
    set(_define)
    if(NOT _way STREQUAL "start")
      string(TOUPPER "${_way}" _upper)
      set(_define -DTHROUGH_${_upper})
    endif()
    add_test(NAME generic_worker_body_fails_${_way}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fPIC -fsyntax-only ${_define} -I${PROJECT_SOURCE_DIR}/src
                     "-I$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>,;-I>"
                     "-I$<JOIN:$<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>,;-I>"
                     "-I$<JOIN:$<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>,;-I>"
                     ${PROJECT_SOURCE_DIR}/tests/support/worker_body_fixture/GenericBody.cpp
             COMMAND_EXPAND_LISTS)
    set_tests_properties(generic_worker_body_fails_${_way} PROPERTIES
      PASS_REGULAR_EXPRESSION "static assertion failed: a worker body takes HandBack& by name")
  endforeach()
  set_tests_properties(layer_map layer_map_finds_faults layer_link_finds_faults engine_widget_include_fails
    PROPERTIES TIMEOUT ${APP_TEST_TIME_LIMIT})
  foreach(_way start procedure window function body)
    set_tests_properties(generic_worker_body_fails_${_way} PROPERTIES TIMEOUT ${APP_TEST_TIME_LIMIT})
  endforeach()
endfunction()
if(NOT COMMAND _app_layer_map_deferred)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _app_write_layer_map)
  macro(_app_layer_map_deferred)
  endmacro()
endif()

# app_test(<name> SOURCES ... LIBS ... [LAYER <layer>]): one GoogleTest
# executable, run by ctest as one test.
#
# A test program has a layer, the layer of the first library it names (the
# one under test), or LAYER when it needs a higher one (say why in
# docs/ARCHITECTURE.md). It may link only what its layer may use, so that a
# call of a library into a higher layer finds no definition there either:
# configure stops on a test program that links more. A program of a layer
# without widgets gets the test entry without widgets.
function(app_test name)
  cmake_parse_arguments(ARG "" "LAYER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock)
  set(_layer ${ARG_LAYER})
  if(NOT _layer)
    foreach(_lib ${ARG_LIBS})
      _app_test_lib_layer(${_lib} _layer)
      if(_layer)
        break()
      endif()
    endforeach()
  endif()
  if(NOT _layer)
    set(_layer platform)
  endif()
  set_property(TARGET ${name} PROPERTY APP_TEST_LAYER ${_layer})
  app_warnings(${name})
  _app_pch_targets()
  if(_layer IN_LIST APP_LAYERS_WITHOUT_WIDGETS)
    target_precompile_headers(${name} REUSE_FROM app_pch_test_engine)
  else()
    target_precompile_headers(${name} REUSE_FROM app_pch_test)
  endif()
  # Registered when the folder's CMakeLists.txt has been read, so that it may
  # still ask for app_test_per_case.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _app_register_test [[${name}]])")
endfunction()

# app_test_per_case(<name>): runs each test case of the program in a process of
# its own, for programs whose cases cannot share one.
function(app_test_per_case name)
  set_property(TARGET ${name} PROPERTY APP_TEST_PER_CASE TRUE)
endfunction()

# app_test_layer(<target> <layer>): the layer of a helper library of the tests.
# Each compiles against GoogleTest and reuses the test programs' precompiled
# header of its layer.
function(app_test_layer target layer)
  set_property(TARGET ${target} PROPERTY APP_TEST_LAYER ${layer})
  app_reuse_pch(${target} ${layer} TEST)
endfunction()

# The layer of <lib> as a test program links it (a library of src/ or a
# helper of the tests) into <out>; empty for anything else.
function(_app_test_lib_layer lib out)
  set(_layer)
  if(TARGET ${lib})
    app_layer_of(${lib} _layer)
    if(NOT _layer)
      get_target_property(_layer ${lib} APP_TEST_LAYER)
      if(NOT _layer)
        set(_layer)
      endif()
    endif()
  endif()
  set(${out} ${_layer} PARENT_SCOPE)
endfunction()

# Every library of ours and every Qt module a test program <target> links,
# through the helpers of the tests (a library of src/ keeps to its layer: the
# test layer_map checks it), as "<name>" into <out>.
function(_app_test_links target out)
  set(_seen)
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    get_target_property(_links ${_t} LINK_LIBRARIES)
    if(NOT _links)
      continue()
    endif()
    foreach(_link ${_links})
      string(REGEX REPLACE "^[$]<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      if(_link IN_LIST _seen OR NOT TARGET ${_link})
        continue()
      endif()
      list(APPEND _seen ${_link})
      get_target_property(_helper ${_link} APP_TEST_LAYER)
      app_layer_of(${_link} _lib_layer)
      if(_helper AND NOT _lib_layer)
        list(APPEND _todo ${_link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(_app_check_test_layer name)
  get_target_property(_layer ${name} APP_TEST_LAYER)
  set(_allowed ${_layer} ${APP_LAYER_ALLOWS_${_layer}})
  _app_test_links(${name} _links)
  set(_faults)
  foreach(_link ${_links})
    _app_test_lib_layer(${_link} _l)
    if(_l AND NOT _l IN_LIST _allowed)
      list(APPEND _faults "${_link} (${_l})")
    endif()
    if(_layer IN_LIST APP_LAYERS_WITHOUT_WIDGETS)
      foreach(_module ${APP_WIDGET_MODULES})
        if(_link STREQUAL "Qt6::${_module}")
          list(APPEND _faults "${_link}")
        endif()
      endforeach()
    endif()
  endforeach()
  if(_faults)
    list(JOIN _faults ", " _faults)
    message(FATAL_ERROR "Test program ${name} of layer ${_layer} links ${_faults}: a test program links only "
                        "what its layer may use. A program that needs a higher layer belongs to it: give it "
                        "LAYER <layer> and name it in docs/ARCHITECTURE.md.")
  endif()
  if(_layer IN_LIST APP_LAYERS_WITHOUT_WIDGETS)
    target_link_libraries(${name} PRIVATE test_main)
  else()
    target_link_libraries(${name} PRIVATE test_main_widgets)
  endif()
endfunction()

function(_app_register_test name)
  _app_check_test_layer(${name})
  set(_env "QT_QPA_PLATFORM=offscreen;APP_FACTORY_DIR=${APP_SHARE_DIR}")
  get_property(_per_case TARGET ${name} PROPERTY APP_TEST_PER_CASE)
  if(_per_case)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${_env}" TIMEOUT ${APP_TEST_TIME_LIMIT})
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT ${APP_TEST_TIME_LIMIT})
    app_test_cost(${name})
  endif()
endfunction()

# Keeps only the names in the list that are targets of this build (a folder
# whose library has no source yet is no target).
function(_app_existing_targets out)
  set(_kept)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      list(APPEND _kept ${lib})
    endif()
  endforeach()
  set(${out} ${_kept} PARENT_SCOPE)
endfunction()

# app_folder_library(<name> PUBLIC_LIBS ... [LIBS ...]): one static library of
# every source file in the calling folder. Nothing is built while the folder
# holds no .cpp file; libraries named that are no target are left out.
function(app_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;PUBLIC_LIBS" ${ARGN})
  file(GLOB _cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _cpp)
    return()
  endif()
  file(GLOB _h CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  _app_existing_targets(_pub ${ARG_PUBLIC_LIBS})
  _app_existing_targets(_priv ${ARG_LIBS})
  app_library(${name} SOURCES ${_cpp} ${_h} PUBLIC_LIBS ${_pub} LIBS ${_priv})
endfunction()

# app_folder_test(<name> LIBS ...): one test program of every .cpp file in the
# calling folder, built once the library under test (the first of LIBS) exists.
# LAYER as for app_test.
function(app_folder_test name)
  cmake_parse_arguments(ARG "" "LAYER" "LIBS" ${ARGN})
  list(GET ARG_LIBS 0 _under_test)
  file(GLOB _cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _cpp OR NOT TARGET ${_under_test})
    return()
  endif()
  file(GLOB _h CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  _app_existing_targets(_libs ${ARG_LIBS})
  set(_layer)
  if(ARG_LAYER)
    set(_layer LAYER ${ARG_LAYER})
  endif()
  app_test(${name} SOURCES ${_cpp} ${_h} LIBS ${_libs} ${_layer})
  add_dependencies(${name} factory_data)
endfunction()

# app_missing_under_ci(<test> <why>): a test this machine cannot run because
# something scripts/setup.sh installs is missing. It is left out with a note;
# under CI (CI=true), where setup.sh has run, it is registered as a test that
# fails with the reason instead.
function(app_missing_under_ci test why)
  string(TOLOWER "$ENV{CI}" _ci)
  if(_ci STREQUAL "true" OR _ci STREQUAL "1")
    add_test(NAME ${test} COMMAND sh -c "echo \"$1\" >&2; exit 1" sh
                                  "${test}: ${why}; scripts/setup.sh installs it, but under CI it is missing")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${APP_TEST_TIME_LIMIT})
  else()
    message(STATUS "${test} is left out: ${why}")
  endif()
endfunction()

# app_test_programs(<found-var> <test> <program>...): TRUE when every program
# the test <test> runs is on this machine; else FALSE and the test is reported
# as app_missing_under_ci does.
function(app_test_programs found test)
  set(_missing)
  foreach(_program ${ARGN})
    string(MAKE_C_IDENTIFIER "APP_PROGRAM_${_program}" _var)
    find_program(${_var} ${_program})
    if(NOT ${_var})
      list(APPEND _missing ${_program})
    endif()
  endforeach()
  if(_missing)
    list(JOIN _missing ", " _names)
    app_missing_under_ci(${test} "${_names} not installed")
    set(${found} FALSE PARENT_SCOPE)
  else()
    set(${found} TRUE PARENT_SCOPE)
  endif()
endfunction()
