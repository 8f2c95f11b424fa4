# Helpers that keep every folder's CMakeLists.txt short.

set(APP_PCH_HEADERS
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QVariant>
  <QtCore/QDateTime>
  <QtCore/QByteArray>
  <QtCore/QVector>
  <QtCore/QHash>
  <QtCore/QObject>
  <memory>
  <functional>
  <vector>
  <string>
)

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
  target_precompile_headers(${name} PRIVATE ${APP_PCH_HEADERS})
endfunction()

# app_test(<name> SOURCES ... LIBS ...): one GoogleTest executable, discovered by ctest.
function(app_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock)
  app_warnings(${name})
  target_precompile_headers(${name} PRIVATE ${APP_PCH_HEADERS})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;APP_FACTORY_DIR=${APP_SHARE_DIR}")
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
function(app_folder_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  list(GET ARG_LIBS 0 _under_test)
  file(GLOB _cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _cpp OR NOT TARGET ${_under_test})
    return()
  endif()
  file(GLOB _h CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  _app_existing_targets(_libs ${ARG_LIBS})
  app_test(${name} SOURCES ${_cpp} ${_h} LIBS ${_libs})
  add_dependencies(${name} factory_data)
endfunction()
