#include "win_a/A.h"
