#include "win_b/B.h"

// The other way round: win_a links win_b, and this file includes win_a.
#include "win_a/A.h"
