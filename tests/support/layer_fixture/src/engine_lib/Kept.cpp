/*
 * Defines KeptValue as PairValue less one; Pair.cpp defines PairValue through KeptValue.
 */
#include "engine_lib/Kept.h"

#include "engine_lib/Pair.h"

int KeptValue() { return PairValue() - 1; }
