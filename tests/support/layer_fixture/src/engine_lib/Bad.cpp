#include <QWidget>

#include "engine_lib/Good.h"
#include "ui_lib/Window.h"
