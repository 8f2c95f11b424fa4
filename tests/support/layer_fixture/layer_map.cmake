# A map that breaks the layers in each way the check knows (see the test
# layer_map_finds_faults): an engine library linking a widget library, Qt
# Widgets and (in a generator expression) a window library; one of its files
# including window and widget headers of ours (by a path with "..", and in
# angle brackets) and Qt's widget headers (<QWidget>, <QtWidgets/qwidget.h>,
# <qpushbutton.h>); a file declaring a function weak; and a library that
# app_library did not make. The window
# library reaching down to the engine is allowed; two libraries of the window
# layer that use each other (win_a links win_b, a file of win_b includes a
# header of win_a) are not, nor are engine_lib and ui_lib, which link each
# other. Two files of engine_lib include each other (Loop, Ring) beside a
# kept circle of two others (Kept, Pair); an .inc file no target lists
# includes a widget library's header; and a circle of win_b is kept that is
# none.
set(SOURCE_ROOT ${FIXTURE}/src)
set(LAYERS platform engine widgets ui windows)
set(ALLOWS_engine platform engine)
set(ALLOWS_widgets platform widgets)
set(ALLOWS_ui platform engine widgets ui)
set(ALLOWS_windows platform engine widgets ui windows)
set(LAYERS_WITHOUT_WIDGETS platform engine)
set(WIDGET_MODULES Widgets PrintSupport)
set(EXCEPTIONS)
set(FILE_CIRCLES_KEPT engine_lib/Kept+engine_lib/Pair win_b/B+win_b/C)
set(WIDGET_HEADERS QWidget QDialog qwidget.h qpushbutton.h)
set(LIBRARIES engine_lib plat_ui_lib ui_lib win_a win_b)
set(LAYER_engine_lib engine)
set(DIR_engine_lib ${FIXTURE}/src/engine_lib)
set(LINKS_engine_lib plat_ui_lib Qt6::Widgets Qt6::Core [[$<$<BOOL:1>:ui_lib>]])
set(FILES_engine_lib ${FIXTURE}/src/engine_lib/Bad.cpp ${FIXTURE}/src/engine_lib/Good.cpp ${FIXTURE}/src/engine_lib/Weak.cpp ${FIXTURE}/src/engine_lib/Loop.cpp ${FIXTURE}/src/engine_lib/Ring.cpp ${FIXTURE}/src/engine_lib/Kept.cpp ${FIXTURE}/src/engine_lib/Pair.cpp)
set(LAYER_plat_ui_lib widgets)
set(DIR_plat_ui_lib ${FIXTURE}/src/plat_ui_lib)
set(LINKS_plat_ui_lib Qt6::Widgets)
set(FILES_plat_ui_lib)
set(LAYER_ui_lib ui)
set(DIR_ui_lib ${FIXTURE}/src/ui_lib)
set(LINKS_ui_lib engine_lib plat_ui_lib Qt6::Widgets)
set(FILES_ui_lib ${FIXTURE}/src/ui_lib/Window.cpp)
set(LAYER_win_a windows)
set(DIR_win_a ${FIXTURE}/src/win_a)
set(LINKS_win_a win_b ui_lib)
set(FILES_win_a ${FIXTURE}/src/win_a/A.cpp)
set(LAYER_win_b windows)
set(DIR_win_b ${FIXTURE}/src/win_b)
set(LINKS_win_b ui_lib)
set(FILES_win_b ${FIXTURE}/src/win_b/B.cpp)
set(UNLAYERED stray_lib@src/stray)
