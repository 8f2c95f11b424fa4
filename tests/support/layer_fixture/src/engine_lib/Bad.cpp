#include <QtWidgets/qwidget.h>
#include <qpushbutton.h>
#include <ui_lib/Window.h>

#include <QWidget>

#include "../plat_ui_lib/Prompts.h"
#include "engine_lib/Good.h"
#include "ui_lib/Window.h"
