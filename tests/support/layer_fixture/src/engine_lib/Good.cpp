#include "engine_lib/Good.h"

#include <QString>
#include <vector>
