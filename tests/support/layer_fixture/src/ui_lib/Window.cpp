#include "ui_lib/Window.h"

#include "engine_lib/Good.h"
