/*
 * Defines LoopValue as RingValue less one; Ring.cpp defines RingValue through LoopValue.
 */
#include "engine_lib/Loop.h"

#include "engine_lib/Ring.h"

int LoopValue() { return RingValue() - 1; }
