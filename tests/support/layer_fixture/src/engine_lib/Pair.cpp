/*
 * Defines PairValue as KeptValue plus one; Kept.cpp defines KeptValue through PairValue.
 */
#include "engine_lib/Pair.h"

#include "engine_lib/Kept.h"

int PairValue() { return KeptValue() + 1; }
