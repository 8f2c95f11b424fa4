// Compiled with the include path of an engine library by the test
// engine_widget_include_fails: it must not compile.
#include <QtWidgets/qwidget.h>
