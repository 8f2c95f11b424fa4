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
