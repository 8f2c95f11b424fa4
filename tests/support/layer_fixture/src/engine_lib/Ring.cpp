/*
 * Defines RingValue as LoopValue plus one; Loop.cpp defines LoopValue through RingValue.
 */
#include "engine_lib/Ring.h"

#include "engine_lib/Loop.h"

int RingValue() { return LoopValue() + 1; }
